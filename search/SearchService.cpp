#include "search/SearchService.h"

#include "entries/core/EntryFiles.h"
#include "search/EntryReader.h"
#include "search/FolderWatch.h"
#include "search/JournalListing.h"
#include "search/JournalSweep.h"
#include "search/SearchCacheFile.h"
#include "search/SearchRunner.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

#include <malloc.h>

namespace Quillory {

namespace {

// Changes in a watched folder often come in bursts (a sync tool, an editor
// that writes a temporary file and renames it): one look after they settle.
constexpr int SettleMs = 300;

} // namespace

SearchService::SearchService(const QString &journal, const QString &cacheFile, QObject *parent)
    : QObject(parent)
    , m_journal(QDir::cleanPath(journal))
    , m_cacheFile(cacheFile.isEmpty() ? SearchCacheFile::pathFor(journal) : cacheFile)
    , m_watcher(new FolderWatch(this))
    , m_settle(new QTimer(this))
{
    m_settle->setSingleShot(true);
    m_settle->setInterval(SettleMs);
    connect(m_settle, &QTimer::timeout, this, &SearchService::recheck);
    connect(m_watcher, &FolderWatch::changed, m_settle, qOverload<>(&QTimer::start));
}

SearchService::~SearchService()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_sweeper.joinable())
        m_sweeper.join();
    m_runner.reset();
}

void SearchService::post(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void SearchService::start()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_started)
            return;
        m_started = true;
        m_startWanted = true;
    }
    // The threads come into being when they are first needed: a window
    // that is never shown starts none.
    m_sweeper = std::thread([this] { sweepLoop(); });
    m_sweeping = true;
    Q_EMIT sweepingChanged(true);
}

quint64 SearchService::search(const SearchQuery &query)
{
    if (!m_runner) {
        m_runner = std::make_unique<SearchRunner>([this] { return m_store.snapshot(); },
                                                  [this](std::shared_ptr<const SearchResults> results) {
                                                      post([this, results] { Q_EMIT resultsReady(results); });
                                                  });
    }
    return m_runner->submit(query);
}

void SearchService::recheck()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            return;
        m_recheckWanted = true;
    }
    m_wake.notify_one();
}

void SearchService::takeSaved(const QString &path, QByteArrayView bytes)
{
    const QString clean = QDir::cleanPath(path);
    const QStringList parts = clean.split(u'/');
    if (parts.size() > 3 || parts.contains(QStringLiteral("..")))
        return;
    // The place the path stands for, and the folder numbers it names.
    const EntryPlace place = EntryPlace(parts.size() - 1);
    int year = 0;
    int month = 0;
    if (place != EntryPlace::Folder) {
        const QString m = parts.at(parts.size() - 2);
        month = m.chopped(1).toInt();
        if (place == EntryPlace::YearMonth)
            year = parts.at(0).chopped(1).toInt();
    }
    const std::optional<QByteArray> title = JournalListing::titleOf(parts.last(), place, year, month);
    if (!title)
        return;
    EntryRecord record;
    record.title = *title;
    record.day = EntryRecord::dayOf(*title);
    record.place = place;
    if (EntryRecord::pathOf(record.title, record.day, place) != clean)
        return;
    // A file in a place looked in earlier is what opening reads: the next
    // sweep sorts that out.
    for (int earlier = 0; earlier < int(place); ++earlier) {
        if (FileIdentity::of(m_journal + u'/' + EntryRecord::pathOf(record.title, record.day, EntryPlace(earlier))))
            return;
    }
    const std::optional<FileIdentity> id = FileIdentity::of(m_journal + u'/' + clean);
    if (!id || bytes.size() > EntryFiles::MaxEditableBytes)
        return;
    record.identity = *id;
    auto entry = std::make_shared<const FoldedEntry>(FoldedEntry::fromFile(std::move(record), bytes));
    if (m_store.apply({CorpusStore::Change{*title, std::move(entry), std::nullopt}}) > 0)
        Q_EMIT corpusChanged();
}

QStringList SearchService::watchedFolders() const
{
    return m_watcher->folders();
}

void SearchService::watch(const QStringList &folders)
{
    QStringList wanted;
    for (const QString &f : folders)
        wanted.append(f.isEmpty() ? m_journal : m_journal + u'/' + f);
    m_watcher->setFolders(wanted);
}

void SearchService::setObserver(JournalSweep::Observer observer)
{
    std::lock_guard lock(m_mutex);
    Q_ASSERT(!m_started);
    m_observer = std::move(observer);
}

void SearchService::sweepLoop()
{
    for (;;) {
        bool startUp = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_startWanted || m_recheckWanted; });
            if (m_stop)
                return;
            startUp = m_startWanted;
            m_startWanted = false;
            m_recheckWanted = false;
        }
        bool cacheCurrent = false;
        if (startUp) {
            if (auto chunks = SearchCacheFile::read(m_cacheFile, m_journal)) {
                m_store.reset(*chunks);
                cacheCurrent = true;
                post([this] { Q_EMIT corpusChanged(); });
            }
        }
        auto report = [this, startUp](int done, int total) {
            if (startUp)
                post([this, done, total] { Q_EMIT progress(done, total); });
            if (done > 0)
                post([this] { Q_EMIT corpusChanged(); });
        };
        const JournalSweep::Outcome outcome = JournalSweep::run(m_store, m_journal, m_stop, report, m_observer);
        if (outcome.stopped)
            return;
        const bool changed = outcome.read > 0 || outcome.removed > 0;
        if (changed)
            post([this] { Q_EMIT corpusChanged(); });
        // What a later start would otherwise read again. Changes found
        // while the program runs are few; the next start reads them.
        if (startUp && (changed || !cacheCurrent))
            SearchCacheFile::write(m_cacheFile, m_journal, *m_store.snapshot(), m_stop);
        // The listing, the manifest and the chunks that batches replaced
        // leave holes in the heap the size of the journal: the pages they
        // held go back to the system rather than stay with the program.
        if (changed || startUp)
            malloc_trim(0);
        const QStringList folders = outcome.folders;
        post([this, folders, startUp] {
            watch(folders);
            if (startUp) {
                m_sweeping = false;
                Q_EMIT sweepingChanged(false);
            }
            Q_EMIT sweepFinished();
        });
    }
}

} // namespace Quillory
