#pragma once

#include "platform/PrivateFolder.h"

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
// When the state folder cannot be written (a read-only home, a full disk)
// or is not to be used (PrivateFolder refused it), the lock goes to the
// runtime folder (UserDirs::runtime()) instead, under a short name made
// from the state folder's path: every run on the journal looks there too,
// so two runs still never hold it side by side. Both folders must be the
// person's alone: a lock or a folder that another user made is said to be
// theirs, never taken for a run of the program.
class InstanceLock final
{
    Q_GADGET

public:
    // stateFolder lies in stateRoot, the program's own state folder;
    // runtimeFolder may be empty (there is none).
    InstanceLock(const QString &stateFolder, const QString &stateRoot, const QString &runtimeFolder);

    enum class Taken {
        Held, // by this run now
        HeldByAnother, // a running instance holds the journal
        Refused, // another user holds the runtime folder or the lock, or may write there: see refusal()
        Unavailable, // no lock file can be made, in the state folder nor in the runtime folder
    };
    Q_ENUM(Taken)
    Taken take();

    bool isLocked() const { return m_lock->isLocked() || (m_spare && m_spare->isLocked()); }
    // Whether the lock lies in the runtime folder, the state folder being
    // one that cannot be used (see take()).
    bool inRuntimeFolder() const { return m_inRuntimeFolder; }

    // The state folder as PrivateFolder found it; not usable when it was
    // refused or could not be made.
    const PrivateFolder::Outcome &stateFolder() const { return m_state; }
    // What made take() answer Refused: the folder or the lock file, and
    // whose it is.
    const PrivateFolder::Outcome &refusal() const { return m_refusal; }

    // Where the run that holds the lock listens for later starts on the
    // same journal: a short name in the runtime folder, or, when there is
    // none, beside the lock in the state folder if that path is short
    // enough for a local socket. Empty when there is no such place.
    QString serverName() const;

    // The longest local socket path every system takes.
    static constexpr qsizetype MaxSocketPath = 100;

private:
    QString m_folder;
    QString m_runtimeStem;
    PrivateFolder::Outcome m_state;
    PrivateFolder::Outcome m_runtime;
    PrivateFolder::Outcome m_refusal;
    std::unique_ptr<QLockFile> m_lock;
    // The lock in the runtime folder; none when there is no such folder.
    std::unique_ptr<QLockFile> m_spare;
    bool m_inRuntimeFolder = false;
};

} // namespace Quillory
