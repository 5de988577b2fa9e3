#include "InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <unistd.h>

InstanceLock::InstanceLock(const QString &stateFolder)
    : m_folder(stateFolder)
    , m_lock((QDir().mkpath(stateFolder), stateFolder + QStringLiteral("/instance.lock")))
{
    // Only a dead owner makes a lock stale, however long a run lasts.
    m_lock.setStaleLockTime(0);
}

bool InstanceLock::tryLock()
{
    return m_lock.isLocked() || m_lock.tryLock(0);
}

InstanceLock::Taken InstanceLock::take()
{
    if (tryLock())
        return Taken::Held;
    return m_lock.error() == QLockFile::LockFailedError ? Taken::HeldByAnother : Taken::Unavailable;
}

QString InstanceLock::serverName() const
{
    const QString beside = QDir(m_folder).absoluteFilePath(QStringLiteral("instance.sock"));
    if (QFile::encodeName(beside).size() <= MaxSocketPath)
        return beside;
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(beside), QCryptographicHash::Sha256).toHex().left(24);
    return QDir(QDir::tempPath())
        .absoluteFilePath(QStringLiteral("quillory-%1-%2.sock").arg(::getuid()).arg(QString::fromLatin1(hash)));
}
