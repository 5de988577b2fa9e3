#include "launch/core/InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <unistd.h>

namespace Quillory {

namespace {

QString besideSocket(const QString &folder)
{
    return QDir(folder).absoluteFilePath(QStringLiteral("instance.sock"));
}

// The temporary folder's names for a state folder, without their endings;
// empty when there is no temporary folder (Qt names none when TMPDIR names
// a folder that is not there, and a relative name would land in the
// journal folder).
QString temporaryStemOf(const QString &folder)
{
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty())
        return QString();
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(besideSocket(folder)), QCryptographicHash::Sha256).toHex().left(24);
    return QDir(temporary).absoluteFilePath(
        QStringLiteral("quillory-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash)));
}

} // namespace

InstanceLock::InstanceLock(const QString &stateFolder)
    : m_folder(stateFolder)
    , m_lock((QDir().mkpath(stateFolder), stateFolder + QStringLiteral("/instance.lock")))
{
    // Only a dead owner makes a lock stale, however long a run lasts.
    m_lock.setStaleLockTime(0);
    if (const QString stem = temporaryStemOf(stateFolder); !stem.isEmpty()) {
        m_spare = std::make_unique<QLockFile>(stem + QStringLiteral(".lock"));
        m_spare->setStaleLockTime(0);
    }
}

InstanceLock::Taken InstanceLock::take()
{
    if (isLocked())
        return Taken::Held;
    m_inTemporaryFolder = false;
    if (m_lock.tryLock(0))
        return Taken::Held;
    if (m_lock.error() == QLockFile::LockFailedError)
        return Taken::HeldByAnother;
    // Without a lock two runs could each write the index, the settings and
    // the entries at their end, and the later one would silently undo the
    // other: the temporary folder keeps them apart instead.
    if (!m_spare)
        return Taken::Unavailable;
    m_inTemporaryFolder = true;
    if (m_spare->tryLock(0))
        return Taken::Held;
    return m_spare->error() == QLockFile::LockFailedError ? Taken::HeldByAnother : Taken::Unavailable;
}

QString InstanceLock::serverName() const
{
    const QString beside = besideSocket(m_folder);
    const QString stem = temporaryStemOf(m_folder);
    if (stem.isEmpty() || (!m_inTemporaryFolder && QFile::encodeName(beside).size() <= MaxSocketPath))
        return beside;
    return stem + QStringLiteral(".sock");
}

} // namespace Quillory
