#pragma once

#include "search/CorpusSnapshot.h"
#include "search/SearchQuery.h"
#include "search/SearchResults.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace Quillory {

// Runs queries on a thread of its own, the newest only: a query submitted
// while another runs makes the running one stop at its next chunk, and of
// the queries submitted meanwhile only the last is run. Nothing waits in a
// queue.
class SearchRunner final
{
public:
    using Snapshots = std::function<std::shared_ptr<const CorpusSnapshot>()>;
    // Called on the runner's thread with each finished answer.
    using Deliver = std::function<void(std::shared_ptr<const SearchResults>)>;

    SearchRunner(Snapshots snapshots, Deliver deliver);
    ~SearchRunner();
    SearchRunner(const SearchRunner &) = delete;
    SearchRunner &operator=(const SearchRunner &) = delete;

    // Returns the query's generation: every submission gets a higher one.
    quint64 submit(const SearchQuery &query);

    // For tests: called on the runner's thread before each chunk a query
    // looks through, with the query's generation.
    void setChunkHook(std::function<void(quint64 generation)> hook);

private:
    void loop();

    Snapshots m_snapshots;
    Deliver m_deliver;
    std::function<void(quint64)> m_hook;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<SearchQuery> m_pending;
    quint64 m_pendingGeneration = 0;
    std::atomic<quint64> m_latest{0};
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace Quillory
