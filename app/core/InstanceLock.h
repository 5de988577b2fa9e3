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

    // False when another running instance holds the journal.
    bool tryLock();
    bool isLocked() const { return m_lock.isLocked(); }

private:
    QLockFile m_lock;
};
