#pragma once

#include "entries/core/RecoveryCopy.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace Quillory {

class RecoveryStore;

// Keeps the recovery copy of one entry window's text up to date while it
// holds unsaved changes: a copy is written once typing has paused for a
// moment, and as often while typing goes on, so that a crash loses at most
// the last two seconds. A copy costs the editor only the taking of its
// text (about 1 ms for 1 MB, see bench_recovery), so it can be that often. Those copies are written on the
// program's writing thread: the editor only hands over its text. When the
// program is asked to end, flush() writes at once and waits.
class RecoveryKeeper final : public QObject
{
    Q_OBJECT

public:
    static constexpr int PauseMs = 2000; // after the last change
    static constexpr int LongestMs = 2000; // while changes go on

    // copy() gives the entry's identity with its current text.
    RecoveryKeeper(const RecoveryStore &store, std::function<RecoveryCopy()> copy, QObject *parent = nullptr,
                   int pauseMs = PauseMs, int longestMs = LongestMs);
    ~RecoveryKeeper() override;

    // The text changed and is not saved.
    void changed();
    // Writes the copy now, on this thread, if a change is not in it yet.
    // False when it could not be written.
    bool flush();
    // The text was saved, or its changes thrown away on purpose: the copy
    // of title goes.
    void forget(const QByteArray &title);

    // A change is not in a copy on disk yet.
    bool pending() const { return m_changes > m_saved; }
    // Whether a copy of this entry is on disk now.
    bool hasCopy() const { return m_written; }

Q_SIGNALS:
    // A copy could not be written (once per run of failures, not per try).
    void writeFailed();

private:
    void writeSoon();
    void written(bool ok, qint64 generation);
    // Delivers the outcome of every write on the writing thread.
    void settle();

    const RecoveryStore &m_store;
    std::function<RecoveryCopy()> m_copy;
    QTimer m_pause;
    QTimer m_longest;
    qint64 m_changes = 0; // one more at every change
    qint64 m_saved = 0; // the changes a copy on disk holds
    qint64 m_queued = 0; // the changes a write under way holds
    bool m_written = false;
    bool m_failing = false;
};

} // namespace Quillory
