#pragma once

#include "search/CorpusSnapshot.h"
#include "search/CorpusStore.h"
#include "search/JournalSweep.h"
#include "search/SearchQuery.h"
#include "search/SearchResults.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class QTimer;

namespace Quillory {

class FolderWatch;
class SearchRunner;

// The search of one journal folder, for the window that shows it. Building
// it touches no file. start() then, on a thread of its own, reads the cache,
// looks at the disk for what changed since and reads only that, writes the
// cache again when anything changed, and watches the year and month folders
// from then on. Queries run on another thread, the newest only. Every
// signal is sent on the thread the service belongs to.
class SearchService final : public QObject
{
    Q_OBJECT

public:
    // journal: the journal folder (an absolute path). cacheFile: where the
    // cache is kept (SearchCacheFile::pathFor(journal) when empty).
    explicit SearchService(const QString &journal, const QString &cacheFile = {}, QObject *parent = nullptr);
    ~SearchService() override;

    const QString &journal() const { return m_journal; }
    const QString &cacheFile() const { return m_cacheFile; }

    // The start-up sweep; later calls do nothing.
    void start();
    bool isSweeping() const { return m_sweeping; }

    // Results come as resultsReady with the returned generation, unless a
    // newer query overtook this one.
    quint64 search(const SearchQuery &query);

    std::shared_ptr<const CorpusSnapshot> snapshot() const { return m_store.snapshot(); }

    // An entry file the program wrote (path relative to the journal folder,
    // as EntryFiles names them) with the bytes it now holds: searched in
    // its new form from now on.
    void takeSaved(const QString &path, QByteArrayView bytes);

    // Looks at the whole folder again for changes made outside the program
    // (on the sweep's thread). Requests made while one runs make one more.
    void recheck();

    // The folders being watched, absolute.
    QStringList watchedFolders() const;

    // Hears every sweep's findings from now on, on the sweep's thread.
    // Set it before start().
    void setObserver(JournalSweep::Observer observer);

Q_SIGNALS:
    void resultsReady(std::shared_ptr<const SearchResults> results);
    // Files read of those that changed, while the start-up sweep reads.
    void progress(int done, int total);
    void sweepingChanged(bool sweeping);
    // What is known changed: shown answers may be out of date.
    void corpusChanged();
    // A sweep (the start-up one or a later one) has finished.
    void sweepFinished();

private:
    void sweepLoop();
    void post(std::function<void()> call);
    void watch(const QStringList &folders);

    QString m_journal;
    QString m_cacheFile;
    CorpusStore m_store;
    std::unique_ptr<SearchRunner> m_runner;
    FolderWatch *m_watcher;
    QTimer *m_settle;
    JournalSweep::Observer m_observer;
    bool m_sweeping = false;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_startWanted = false;
    bool m_started = false;
    bool m_recheckWanted = false;
    std::atomic<bool> m_stop{false};
    std::thread m_sweeper;
};

} // namespace Quillory
