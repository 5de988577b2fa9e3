#include "InstanceLock.h"

#include <QDir>

InstanceLock::InstanceLock(const QString &stateFolder)
    : m_lock((QDir().mkpath(stateFolder), stateFolder + QStringLiteral("/instance.lock")))
{
    // Only a dead owner makes a lock stale, however long a run lasts.
    m_lock.setStaleLockTime(0);
}

bool InstanceLock::tryLock()
{
    return m_lock.isLocked() || m_lock.tryLock(0);
}
