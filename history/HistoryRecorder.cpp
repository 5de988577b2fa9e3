/*
 * Moves history writes off the callers' threads: push() puts items in a queue under a mutex, and
 * one writer thread running loop() takes the whole queue at a time and writes it to a HistoryStore
 * that it alone uses. m_wake tells the writer that items or a stop have come, and m_idle tells
 * waitForWrites() that a batch has ended. Between batches the writer takes in the journal's
 * existing files in short steps, then prunes once. Signals are posted back to the object's own
 * thread. Nothing is written before start(); items pushed earlier wait in the queue.
 */
#include "history/HistoryRecorder.h"

#include "history/HistoryStore.h"
#include "platform/AppError.h"
#include "search/EntryReader.h"
#include "search/JournalListing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QSet>

#include <chrono>
#include <optional>

namespace Quillory {

namespace {

// A store that failed is tried again with the next version, or after this
// long: a disk that was full may have room again.
constexpr auto RetryAfter = std::chrono::seconds(30);
// The first filling commits this often, so that a save's version waits at
// most one such step.
constexpr qint64 FillStepMs = 100;

} // namespace

HistoryRecorder::HistoryRecorder(const QString &journal, const QString &storeFile, QObject *parent)
    : QObject(parent)
    , m_journal(journal)
    , m_storeFile(storeFile.isEmpty() ? HistoryStore::pathFor(journal) : storeFile)
{
}

HistoryRecorder::~HistoryRecorder()
{
    {
        // Set under the mutex, so that the writer cannot miss it between testing its wait
        // condition and going to sleep.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Read without the lock in the middle of a step: it cuts the first filling short, while
    // m_stopping still lets queued items be written.
    m_stop = true;
    m_wake.notify_all();
    // There is no thread to join when start() was never called.
    if (m_writer.joinable())
        m_writer.join();
}

void HistoryRecorder::start()
{
    std::lock_guard lock(m_mutex);
    if (m_started)
        return;
    m_started = true;
    m_writer = std::thread([this] { loop(); });
}

void HistoryRecorder::push(Item item)
{
    // The time is taken here and not at the write, so an item that waits or is tried again keeps
    // the moment it was seen.
    item.time = QDateTime::currentDateTimeUtc();
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(item));
        // After a failure the queue still holds old items, so only this flag shows that something
        // new has come and ends the pause early.
        m_arrived = true;
    }
    m_wake.notify_all();
}

void HistoryRecorder::record(const QByteArray &title, const QByteArray &path, const QByteArray &bytes,
                             HistoryVersion::Who who)
{
    push(Item{Item::Version, title, path, bytes, who, {}});
}

void HistoryRecorder::recordSeen(const QByteArray &title, const QByteArray &path, const QByteArray &bytes)
{
    // Outside is provisional: loop() chooses between Outside and Found when it writes the item.
    push(Item{Item::Seen, title, path, bytes, HistoryVersion::Who::Outside, {}});
}

void HistoryRecorder::recordGone(const QByteArray &title, const QByteArray &path)
{
    push(Item{Item::Gone, title, path, {}, HistoryVersion::Who::Deleted, {}});
}

void HistoryRecorder::waitForWrites()
{
    std::unique_lock lock(m_mutex);
    // Without a writer nobody would ever signal m_idle, and the wait would not end.
    if (!m_started)
        return;
    // After a failure the writer tries again when something new arrives:
    // that try is waited for, a store that still fails is not.
    m_idle.wait(lock, [this] { return !m_busy && (m_queue.empty() || (m_broken && !m_arrived)); });
}

void HistoryRecorder::post(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void HistoryRecorder::loop()
{
    HistoryStore store;
    std::optional<JournalListing> listing;
    size_t filledUpTo = 0;
    bool pruned = false;
    const QByteArray journalBytes = QFile::encodeName(m_journal);

    const auto report = [this](const QString &message) {
        // m_told is tested inside the posted call, so only the object's own thread touches it and
        // it needs no lock.
        post([this, message] {
            if (m_told)
                return;
            m_told = true;
            Q_EMIT failed(message);
        });
    };
    // Everything that must touch the store, tried as one.
    const auto work = [&](std::deque<Item> &batch) {
        // Opening is part of the work, so a store that cannot be opened is reported and tried
        // again like a failed write.
        if (!store.isOpen()) {
            store.open(m_storeFile, HistoryStore::Mode::ReadWrite);
            m_filled = store.isFilled();
        }
        QSet<QByteArray> added;
        if (!batch.empty()) {
            // The batch is one transaction: if an item fails, none of them stay, and the whole
            // batch can be queued again without doubling versions.
            store.begin();
            try {
                for (const Item &item : batch) {
                    bool did = false;
                    switch (item.kind) {
                    case Item::Version:
                        did = store.add(item.title, item.path, item.bytes, item.who, item.time);
                        break;
                    case Item::Seen:
                        did =
                            store.add(item.title, item.path, item.bytes,
                                      m_filled ? HistoryVersion::Who::Outside : HistoryVersion::Who::Found, item.time);
                        break;
                    case Item::Gone:
                        did = store.markGone(item.title, item.path, item.time);
                        break;
                    }
                    if (did)
                        added.insert(item.title);
                }
                store.commit();
            } catch (...) {
                store.rollback();
                throw;
            }
            // Emptied only after the commit. What is still in the batch when an error leaves
            // work() is queued again, so a failure in the filling below does not bring these items
            // back.
            batch.clear();
        }
        if (!m_filled && !m_stop) {
            // One step of the first filling: the versions the program is
            // asked to keep meanwhile come first.
            if (!listing)
                listing = JournalListing::list(m_journal, m_stop);
            QElapsedTimer step;
            step.start();
            store.begin();
            try {
                const QDateTime now = QDateTime::currentDateTimeUtc();
                // The clock is read before each file, so a step can overrun by the time one file
                // takes.
                while (filledUpTo < listing->files.size() && step.elapsed() < FillStepMs && !m_stop) {
                    const JournalListing::File &f = listing->files[filledUpTo++];
                    if (const std::optional<EntryReader::Read> read = EntryReader::read(journalBytes + '/' + f.path))
                        if (store.add(f.title, f.path, read->bytes, HistoryVersion::Who::Found, now))
                            added.insert(f.title);
                }
                // A listing that was stopped holds only part of the files; marking it filled would
                // keep later runs from taking in the rest.
                if (filledUpTo == listing->files.size() && !listing->stopped)
                    store.setFilled();
                store.commit();
            } catch (...) {
                store.rollback();
                throw;
            }
            if (store.isFilled()) {
                m_filled = true;
                listing.reset();
                post([this] { Q_EMIT filled(); });
            }
        }
        if (m_filled && !pruned && !m_stop) {
            pruned = true;
            store.prune(QDateTime::currentDateTimeUtc());
        }
        if (!added.isEmpty())
            post([this, added] {
                for (const QByteArray &title : added)
                    Q_EMIT recorded(title);
            });
    };

    for (;;) {
        std::deque<Item> batch;
        {
            std::unique_lock lock(m_mutex);
            const auto hasWork = [this] { return m_stopping || m_arrived; };
            // A failed store pauses for RetryAfter or until something new comes. A filled one
            // sleeps until an item or a stop. While the first filling goes on there is no wait at
            // all, so the first round opens the store even with an empty queue.
            if (m_broken)
                m_wake.wait_for(lock, RetryAfter, hasWork);
            else if (m_filled || m_stop)
                m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // m_broken still tells of the last round here: at a stop, queued items are written,
            // but a store that just failed does not hold up the exit.
            if (m_stopping && (m_queue.empty() || m_broken))
                break;
            m_arrived = false;
            batch.swap(m_queue);
            // Set under the same lock as the swap, or waitForWrites() could see an empty queue
            // while the batch is still unwritten.
            m_busy = true;
            m_broken = false;
        }
        bool broken = false;
        try {
            work(batch);
        } catch (const AppError &error) {
            broken = true;
            report(QStringLiteral("版の履歴を書き込めません。日記の保存には影響ありません。%1。").arg(error.message()));
        }
        {
            std::lock_guard lock(m_mutex);
            // What was not written goes back in front of what came since.
            for (auto i = batch.rbegin(); i != batch.rend(); ++i)
                m_queue.push_front(std::move(*i));
            m_broken = broken;
            m_busy = false;
        }
        m_idle.notify_all();
    }
    std::lock_guard lock(m_mutex);
    m_busy = false;
    m_idle.notify_all();
}

} // namespace Quillory
