#pragma once

#include "history/HistoryVersion.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Quillory {

// Keeps what the program sees of the journal's entry files in its history,
// on a thread of its own: a save never waits for the history, and a
// history that cannot be written (a full disk, a damaged or locked store)
// never stops a save. The failure is said once, by failed(); what could
// not be written stays queued and is tried again with the next version.
//
// The first time a journal's history is used, every entry file is taken
// in once, in the background; every start then lets the old versions go
// that the retention rule no longer keeps.
class HistoryRecorder final : public QObject
{
    Q_OBJECT

public:
    // journal: the journal folder, absolute. storeFile: where the history
    // lies (HistoryStore::pathFor(journal) when empty).
    explicit HistoryRecorder(const QString &journal, const QString &storeFile = {}, QObject *parent = nullptr);
    // Writes what is queued, then stops.
    ~HistoryRecorder() override;

    const QString &storeFile() const { return m_storeFile; }

    // Opens the store on the writing thread, fills it the first time and
    // prunes it. Later calls do nothing.
    void start();

    // Thread-safe, and never waits for the disk. path: below the journal
    // folder, in the file system's bytes.
    void record(const QByteArray &title, const QByteArray &path, const QByteArray &bytes, HistoryVersion::Who who);
    // A version found on disk: another program's, or, while the history is
    // first filled, one that was there when it began.
    void recordSeen(const QByteArray &title, const QByteArray &path, const QByteArray &bytes);
    // The entry's file is gone.
    void recordGone(const QByteArray &title, const QByteArray &path);

    // Returns once everything recorded so far is in the store (or failed).
    void waitForWrites();
    // Whether the first filling has ended (this run or an earlier one).
    bool isFilled() const { return m_filled.load(); }

Q_SIGNALS:
    // The history cannot be written; said once per run, in the person's words.
    void failed(const QString &message);
    // A version of title was added.
    void recorded(const QByteArray &title);
    // The first filling has ended.
    void filled();

private:
    struct Item
    {
        enum Kind { Version, Seen, Gone } kind = Version;
        QByteArray title;
        QByteArray path;
        QByteArray bytes;
        HistoryVersion::Who who = HistoryVersion::Who::Outside;
        QDateTime time;
    };
    void push(Item item);
    void loop();
    void post(std::function<void()> call);

    const QString m_journal;
    const QString m_storeFile;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Item> m_queue;
    bool m_busy = false;
    // Something arrived since the writer last looked.
    bool m_arrived = false;
    // The last try failed: the writer waits for the next version or a while.
    bool m_broken = false;
    bool m_started = false;
    bool m_stopping = false;
    std::atomic<bool> m_filled{false};
    std::atomic<bool> m_stop{false};
    bool m_told = false; // failed() was said (user-interface thread)
    std::thread m_writer;
};

} // namespace Quillory
