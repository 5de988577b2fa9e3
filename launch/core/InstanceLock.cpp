#include "launch/core/InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace Quillory {

namespace {

QString besideSocket(const QString &folder)
{
    return QDir(folder).absoluteFilePath(QStringLiteral("instance.sock"));
}

// A lock that cannot be taken is a run of the program only when it is the
// person's own: one another user made says nothing about this journal.
PrivateFolder::Outcome lockOwner(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid != ::geteuid())
        return {PrivateFolder::Problem::OtherOwner, path, st.st_uid};
    return {};
}

// QLockFile makes its file as the umask says; the person's alone, as
// everything in these folders.
bool held(QLockFile &lock)
{
    if (!lock.tryLock(0))
        return false;
    ::chmod(QFile::encodeName(lock.fileName()).constData(), S_IRUSR | S_IWUSR);
    return true;
}

} // namespace

InstanceLock::InstanceLock(const QString &stateFolder, const QString &stateRoot, const QString &runtimeFolder)
    : m_folder(stateFolder)
    , m_state(PrivateFolder::ensure(stateFolder, stateRoot))
{
    m_lock = std::make_unique<QLockFile>(stateFolder + QStringLiteral("/instance.lock"));
    // Only a dead owner makes a lock stale, however long a run lasts.
    m_lock->setStaleLockTime(0);
    if (runtimeFolder.isEmpty()) {
        m_runtime = {PrivateFolder::Problem::Missing, runtimeFolder, 0};
        return;
    }
    m_runtime = PrivateFolder::ensure(runtimeFolder, runtimeFolder);
    // Short, whatever the journal's name: a socket path has room for about
    // a hundred bytes.
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(QDir(stateFolder).absolutePath())),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    m_runtimeStem = QDir::cleanPath(runtimeFolder) + u'/' + QString::fromLatin1(hash);
    m_spare = std::make_unique<QLockFile>(m_runtimeStem + QStringLiteral(".lock"));
    m_spare->setStaleLockTime(0);
}

InstanceLock::Taken InstanceLock::take()
{
    if (isLocked())
        return Taken::Held;
    m_inRuntimeFolder = false;
    m_refusal = {};
    // The runtime folder holds the socket a later start asks through: one
    // that another user holds would let them answer for this program.
    if (m_runtime.refused()) {
        m_refusal = m_runtime;
        return Taken::Refused;
    }
    if (m_state.usable()) {
        if (held(*m_lock))
            return Taken::Held;
        if (m_lock->error() == QLockFile::LockFailedError) {
            m_refusal = lockOwner(m_lock->fileName());
            return m_refusal.usable() ? Taken::HeldByAnother : Taken::Refused;
        }
    }
    // Without a lock two runs could each write the index, the settings and
    // the entries at their end, and the later one would silently undo the
    // other: the runtime folder keeps them apart instead.
    if (!m_spare || !m_runtime.usable())
        return Taken::Unavailable;
    m_inRuntimeFolder = true;
    if (held(*m_spare))
        return Taken::Held;
    if (m_spare->error() != QLockFile::LockFailedError)
        return Taken::Unavailable;
    m_refusal = lockOwner(m_spare->fileName());
    return m_refusal.usable() ? Taken::HeldByAnother : Taken::Refused;
}

QString InstanceLock::serverName() const
{
    if (m_runtime.usable())
        return m_runtimeStem + QStringLiteral(".sock");
    const QString beside = besideSocket(m_folder);
    if (m_state.usable() && QFile::encodeName(beside).size() <= MaxSocketPath)
        return beside;
    return QString();
}

} // namespace Quillory
