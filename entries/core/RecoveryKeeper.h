#pragma once

#include "RecoveryCopy.h"

#include <QObject>
#include <QTimer>

#include <functional>

class RecoveryStore;

// Keeps the recovery copy of one entry window's text up to date while it
// holds unsaved changes: a copy is written once typing has paused for a
// moment, and at least every so often while typing goes on, so that a
// crash loses at most the last moments. The window tells it of every
// change, and of the text being saved or let go.
class RecoveryKeeper final : public QObject
{
    Q_OBJECT

public:
    static constexpr int PauseMs = 2000;   // after the last change
    static constexpr int LongestMs = 30000; // while changes go on

    // copy() gives the entry's identity with its current text.
    RecoveryKeeper(const RecoveryStore &store, std::function<RecoveryCopy()> copy, QObject *parent = nullptr,
                   int pauseMs = PauseMs, int longestMs = LongestMs);
    ~RecoveryKeeper() override;

    // The text changed and is not saved.
    void changed();
    // Writes the copy now if a change is not in it yet. False when it
    // could not be written.
    bool flush();
    // The text was saved, or its changes thrown away on purpose: the copy
    // of title goes.
    void forget(const QByteArray &title);

    bool pending() const { return m_pending; }
    // Whether a copy of this entry is on disk now.
    bool hasCopy() const { return m_written; }

Q_SIGNALS:
    // A copy could not be written (once per failure run, not per attempt).
    void writeFailed();

private:
    const RecoveryStore &m_store;
    std::function<RecoveryCopy()> m_copy;
    QTimer m_pause;
    QTimer m_longest;
    bool m_pending = false;
    bool m_written = false;
    bool m_failing = false;
};
