/*
 * Hands queries to one worker through a single slot, m_pending, guarded by m_mutex. Each
 * submission raises m_latest, and the worker compares it with the generation it took to see
 * whether its query was overtaken. Search and delivery run outside the lock, so submit() need not
 * wait for them.
 */
#include "search/SearchRunner.h"

#include "search/CorpusSearch.h"

namespace Quillory {

// m_thread is declared last, so loop() starts with the other members already built.
SearchRunner::SearchRunner(Snapshots snapshots, Deliver deliver)
    : m_snapshots(std::move(snapshots))
    , m_deliver(std::move(deliver))
    , m_thread([this] { loop(); })
{
}

SearchRunner::~SearchRunner()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        // Makes a search under way look overtaken, so join() need not wait for it to run through.
        m_latest.fetch_add(1);
    }
    m_wake.notify_all();
    m_thread.join();
}

quint64 SearchRunner::submit(const SearchQuery &query)
{
    quint64 generation;
    {
        std::lock_guard lock(m_mutex);
        generation = m_latest.load() + 1;
        m_latest.store(generation);
        m_pending = query;
        m_pendingGeneration = generation;
    }
    m_wake.notify_one();
    return generation;
}

void SearchRunner::setChunkHook(std::function<void(quint64)> hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

void SearchRunner::loop()
{
    for (;;) {
        SearchQuery query;
        quint64 generation;
        std::function<void(quint64)> hook;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_pending; });
            if (m_stop)
                return;
            query = std::move(*m_pending);
            // Moving the query out leaves the optional engaged: without the reset the next wait
            // would return at once.
            m_pending.reset();
            generation = m_pendingGeneration;
            hook = m_hook;
        }
        auto results = std::make_shared<SearchResults>();
        results->generation = generation;
        results->query = query;
        results->snapshot = m_snapshots();
        auto abandoned = [&] {
            if (hook)
                hook(generation);
            return m_latest.load() != generation;
        };
        std::optional<std::vector<SearchHit>> hits = CorpusSearch::run(*results->snapshot, query, abandoned);
        // Catches a submission made after run() last asked abandoned().
        if (!hits || m_latest.load() != generation)
            continue;
        results->hits = std::move(*hits);
        m_deliver(std::move(results));
    }
}

} // namespace Quillory
