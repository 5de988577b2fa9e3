#pragma once

#include <QLockFile>
#include <QString>

// Marks a journal folder as held by this run of the program. The lock lives
// in the person's state folder for the journal, never in the journal
// folder: a sync tool would carry it to another machine. A lock left by a
// run that ended without letting go (a crash) is recognised as stale by
// its process id and taken over.
class InstanceLock final
{
public:
    explicit InstanceLock(const QString &stateFolder);

    enum class Taken {
        Held, // by this run now
        HeldByAnother, // a running instance holds the journal
        Unavailable, // the lock file cannot be made (the state folder is not writable)
    };
    Taken take();

    // False when another running instance holds the journal.
    bool tryLock();
    bool isLocked() const { return m_lock.isLocked(); }

    // Where the run that holds the lock listens for later starts on the
    // same journal: beside the lock, or, when that path is too long for a
    // local socket, a name in the temporary folder made from it.
    QString serverName() const;

    // The longest local socket path every system takes.
    static constexpr qsizetype MaxSocketPath = 100;

private:
    QString m_folder;
    QLockFile m_lock;
};
