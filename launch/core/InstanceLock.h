#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace Quillory {

// Marks a journal folder as held by this run of the program. The lock lives
// in the person's state folder for the journal, never in the journal
// folder: a sync tool would carry it to another machine. A lock left by a
// run that ended without letting go (a crash) is recognised as stale by
// its process id and taken over.
//
// When the state folder cannot be written (a read-only home, a full disk),
// the lock goes to the temporary folder instead, under a name made from
// the state folder's path: every run on the journal looks there too, so
// two runs still never hold it side by side.
class InstanceLock final
{
    Q_GADGET

public:
    explicit InstanceLock(const QString &stateFolder);

    enum class Taken {
        Held, // by this run now
        HeldByAnother, // a running instance holds the journal
        Unavailable, // no lock file can be made, in the state folder nor in the temporary folder
    };
    Q_ENUM(Taken)
    Taken take();

    bool isLocked() const { return m_lock.isLocked() || (m_spare && m_spare->isLocked()); }
    // Whether the lock lies in the temporary folder, the state folder being
    // one that cannot be written (see take()).
    bool inTemporaryFolder() const { return m_inTemporaryFolder; }

    // Where the run that holds the lock listens for later starts on the
    // same journal: beside the lock, or, when the lock is in the temporary
    // folder or that path is too long for a local socket, a name in the
    // temporary folder made from it.
    QString serverName() const;

    // The longest local socket path every system takes.
    static constexpr qsizetype MaxSocketPath = 100;

private:
    QString m_folder;
    QLockFile m_lock;
    // The lock in the temporary folder; none when there is no such folder.
    std::unique_ptr<QLockFile> m_spare;
    bool m_inTemporaryFolder = false;
};

} // namespace Quillory
