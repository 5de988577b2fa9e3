#include "RecoveryKeeper.h"

#include "RecoveryStore.h"

RecoveryKeeper::RecoveryKeeper(const RecoveryStore &store, std::function<RecoveryCopy()> copy, QObject *parent,
                               int pauseMs, int longestMs)
    : QObject(parent)
    , m_store(store)
    , m_copy(std::move(copy))
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(pauseMs);
    m_longest.setSingleShot(true);
    m_longest.setInterval(longestMs);
    connect(&m_pause, &QTimer::timeout, this, [this] { flush(); });
    connect(&m_longest, &QTimer::timeout, this, [this] { flush(); });
}

RecoveryKeeper::~RecoveryKeeper() = default;

void RecoveryKeeper::changed()
{
    m_pending = true;
    m_pause.start();
    if (!m_longest.isActive())
        m_longest.start();
}

bool RecoveryKeeper::flush()
{
    m_pause.stop();
    m_longest.stop();
    if (!m_pending)
        return true;
    if (!m_store.write(m_copy())) {
        if (!m_failing) {
            m_failing = true;
            Q_EMIT writeFailed();
        }
        // Try again at the next pause rather than lose the change.
        m_pause.start();
        return false;
    }
    m_failing = false;
    m_pending = false;
    m_written = true;
    return true;
}

void RecoveryKeeper::forget(const QByteArray &title)
{
    m_pause.stop();
    m_longest.stop();
    m_pending = false;
    if (m_store.remove(title))
        m_written = false;
}
