/*
 * Decides when an entry's text is written as a recovery copy, using two timers and three counters.
 * A change raises m_changes; a write carries the count it started from, and written() raises
 * m_saved to that count when it succeeds. Outcomes from the writing thread come back as queued
 * calls, so written() runs on this object's own thread.
 */
#include "entries/core/RecoveryKeeper.h"

#include "entries/core/RecoveryStore.h"

#include <QCoreApplication>
#include <QEvent>

namespace Quillory {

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
    connect(&m_pause, &QTimer::timeout, this, &RecoveryKeeper::writeSoon);
    connect(&m_longest, &QTimer::timeout, this, &RecoveryKeeper::writeSoon);
}

RecoveryKeeper::~RecoveryKeeper()
{
    // A write under way reports to this object: let it end first.
    RecoveryStore::waitForWrites();
}

void RecoveryKeeper::changed()
{
    ++m_changes;
    // This timer starts over at each change, while m_longest runs on from the first one, so steady
    // typing cannot put off the write for ever.
    m_pause.start();
    if (!m_longest.isActive())
        m_longest.start();
}

void RecoveryKeeper::writeSoon()
{
    m_pause.stop();
    m_longest.stop();
    if (m_changes <= std::max(m_saved, m_queued))
        return;
    const qint64 generation = m_changes;
    m_queued = generation;
    m_store.writeLater(m_copy(), [this, generation](bool ok) {
        QMetaObject::invokeMethod(
            this, [this, ok, generation] { written(ok, generation); }, Qt::QueuedConnection);
    });
}

void RecoveryKeeper::written(bool ok, qint64 generation)
{
    if (ok) {
        m_saved = std::max(m_saved, generation);
        m_written = true;
        m_failing = false;
        return;
    }
    // The failed write holds nothing. If m_queued stayed up, writeSoon() would take the change for
    // covered and the retry would do nothing.
    m_queued = m_saved;
    if (!m_failing) {
        m_failing = true;
        Q_EMIT writeFailed();
    }
    // Try again at the next pause rather than lose the change.
    m_pause.start();
}

void RecoveryKeeper::settle()
{
    // The wait comes first: a write posts its outcome before it ends, so sendPostedEvents() then
    // finds them all and the counters are current on return.
    RecoveryStore::waitForWrites();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

bool RecoveryKeeper::flush()
{
    m_pause.stop();
    m_longest.stop();
    settle();
    if (!pending())
        return true;
    const qint64 generation = m_changes;
    const bool ok = m_store.write(m_copy());
    written(ok, generation);
    return ok;
}

void RecoveryKeeper::forget(const QByteArray &title)
{
    m_pause.stop();
    m_longest.stop();
    settle();
    // Settling first keeps a queued write from bringing the file back after its removal. Raising
    // both counters leaves nothing to do for a pause timer that a failed write has just restarted.
    m_saved = m_queued = m_changes;
    if (m_store.remove(title))
        m_written = false;
}

} // namespace Quillory
