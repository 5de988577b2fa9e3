#pragma once

#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Quillory {

// Runs numbered jobs on several threads and hands their results to one
// thread, the taker, strictly in order. Jobs start in order and at most
// `ahead` beyond the oldest result not yet taken. The taker is one of the
// threads: rather than wait for a result, it starts the next job itself,
// so a fast taker never sleeps once per job.
//
// A job asks for room before it holds its bytes. A worker's job gets it
// while the jobs before it leave room within the budget, and always when
// it is the oldest not yet taken. The taker's own jobs never wait (the
// taker is the one who frees room): it starts one only while there is
// room, so it goes over the budget by one job at most. Memory stays
// bounded however large the inputs, and no job ever waits for one that
// waits for it.
template<typename Result, typename Scratch>
class PackingPool final
{
public:
    // Returns false when the pool is stopping.
    using Admit = std::function<bool(qint64 bytes)>;
    using Job = std::function<Result(qint64 index, Scratch &scratch, const Admit &admit)>;

    // `threads` counts the taker: one thread means the taker does it all.
    PackingPool(qint64 count, int threads, int ahead, qint64 budget, Job job)
        : m_count(count)
        , m_ahead(std::max(1, ahead))
        , m_budget(budget)
        , m_job(std::move(job))
        , m_slots(std::size_t(std::max<qint64>(1, std::min<qint64>(count, m_ahead))))
        , m_heldBy(m_slots.size(), 0)
    {
        for (int t = 1; t < threads && t < count; ++t) {
            try {
                m_workers.emplace_back([this] { work(); });
            } catch (const std::system_error &) {
                break; // fewer hands, same results
            }
        }
    }

    ~PackingPool() { stop(); }
    PackingPool(const PackingPool &) = delete;
    PackingPool &operator=(const PackingPool &) = delete;

    // The result of job `index`, which is the next in order. A job that
    // threw throws here.
    Result take(qint64 index)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        Q_ASSERT(index == m_taken && index < m_count);
        Slot &slot = slotOf(index);
        while (!slot.done) {
            // Its own jobs never wait for room, so it starts one only
            // while there is some.
            if (m_next < m_count && m_next < m_taken + m_ahead && m_held < m_budget) {
                const qint64 mine = m_next++;
                guard.unlock();
                run(mine, m_takerScratch, true);
                guard.lock();
                continue;
            }
            m_takerWaits = true;
            m_changed.wait(guard);
            m_takerWaits = false;
        }
        Result result = std::move(slot.result);
        const std::exception_ptr failure = slot.failure;
        slot = Slot();
        m_held -= std::exchange(m_heldBy[std::size_t(index % qint64(m_slots.size()))], 0);
        ++m_taken;
        if (m_workersWait > 0)
            m_changed.notify_all();
        guard.unlock();
        if (failure)
            std::rethrow_exception(failure);
        return result;
    }

    // Workers finish the job in hand and take no other.
    void stop()
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
            m_changed.notify_all();
        }
        for (std::thread &worker : m_workers) {
            if (worker.joinable())
                worker.join();
        }
    }

private:
    struct Slot
    {
        bool done = false;
        Result result{};
        std::exception_ptr failure;
    };

    Slot &slotOf(qint64 index) { return m_slots[std::size_t(index % qint64(m_slots.size()))]; }

    void run(qint64 index, Scratch &scratch, bool byTaker)
    {
        const std::size_t at = std::size_t(index % qint64(m_slots.size()));
        const Admit admit = [this, index, at, byTaker](qint64 bytes) {
            std::unique_lock<std::mutex> guard(m_lock);
            if (!byTaker) {
                ++m_workersWait;
                m_changed.wait(guard, [&] { return m_stopping || index == m_taken || m_held + bytes <= m_budget; });
                --m_workersWait;
            }
            if (m_stopping)
                return false;
            m_held += bytes;
            m_heldBy[at] += bytes;
            return true;
        };
        Result result{};
        std::exception_ptr failure;
        try {
            result = m_job(index, scratch, admit);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> guard(m_lock);
        Slot &slot = m_slots[at];
        slot.result = std::move(result);
        slot.failure = failure;
        slot.done = true;
        if (m_takerWaits && index == m_taken)
            m_changed.notify_all();
    }

    void work()
    {
        Scratch scratch;
        for (;;) {
            qint64 index = 0;
            {
                std::unique_lock<std::mutex> guard(m_lock);
                ++m_workersWait;
                m_changed.wait(guard, [&] { return m_stopping || m_next >= m_count || m_next < m_taken + m_ahead; });
                --m_workersWait;
                if (m_stopping || m_next >= m_count)
                    return;
                index = m_next++;
            }
            run(index, scratch, false);
        }
    }

    const qint64 m_count;
    const int m_ahead;
    const qint64 m_budget;
    const Job m_job;
    std::vector<Slot> m_slots;
    std::vector<qint64> m_heldBy; // per slot
    std::vector<std::thread> m_workers;
    Scratch m_takerScratch;
    std::mutex m_lock;
    std::condition_variable m_changed;
    qint64 m_next = 0; // the next job to start
    qint64 m_taken = 0; // results taken so far
    qint64 m_held = 0; // bytes the jobs in hand hold
    int m_workersWait = 0;
    bool m_takerWaits = false;
    bool m_stopping = false;
};

} // namespace Quillory
