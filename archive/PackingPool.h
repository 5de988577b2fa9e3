#pragma once

#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace Quillory {

// Runs numbered jobs on several threads and hands their results to one
// thread, the taker, strictly in order. Jobs start in order and at most
// `ahead` beyond the oldest result not yet taken. Unless told to only
// take, the taker is one of the threads: rather than wait for a result, it
// starts the next job itself, so a fast taker never sleeps once per job.
//
// A job asks for room before it holds its bytes. A worker's job gets it
// while the jobs before it leave room within the budget, and always when
// it is the oldest not yet taken. The taker's own jobs never wait (the
// taker is the one who frees room): it starts one only while there is
// room, so it goes over the budget by one job at most. Memory stays
// bounded however large the inputs, and no job ever waits for one that
// waits for it.
//
// A job may also tell how far it got, so that a taker waiting for an
// older result can report progress, and stop everything, from its own
// thread alone.
template<typename Result, typename Scratch>
class PackingPool final
{
public:
    // What a job has of the pool while it runs.
    class Admit final
    {
    public:
        // Room for `bytes` more, once there is some; false when the pool is
        // stopping.
        bool operator()(qint64 bytes) const { return m_pool->admit(m_index, m_byTaker, bytes); }
        // The job got further: the taker's `waiting` runs soon, or at once
        // when the job is the taker's own. False when the pool is stopping.
        bool progressed() const { return m_pool->progressed(m_byTaker); }

    private:
        friend class PackingPool;
        Admit(PackingPool &pool, qint64 index, bool byTaker)
            : m_pool(&pool)
            , m_index(index)
            , m_byTaker(byTaker)
        {
        }

        PackingPool *m_pool;
        qint64 m_index;
        bool m_byTaker;
    };

    using Job = std::function<Result(qint64 index, Scratch &scratch, const Admit &admit)>;
    // Called on the taker while it waits, after a job told of progress;
    // returning false gives up on every result still to come.
    using Waiting = std::function<bool()>;

    // Helping pays where jobs are short and many. Where they are long and
    // few may run ahead, a taker in the middle of a job holds back the
    // results whose taking would let the workers go on.
    enum class Taker {
        Helps, // runs jobs itself while it waits for a result
        OnlyTakes, // leaves them to the workers, unless none could start
    };

    // `threads` counts those that run jobs, the taker among them when it
    // helps: one thread and a taker that helps means it does it all.
    PackingPool(qint64 count, int threads, int ahead, qint64 budget, Job job, Taker taker = Taker::Helps)
        : PackingPool(count, threads, ahead, budget, std::move(job), taker, nullptr)
    {
    }

    // The taker's own jobs use `takerScratch`, so that what it keeps
    // serves the taker's thread from one pool to the next.
    PackingPool(qint64 count, int threads, int ahead, qint64 budget, Job job, Taker taker, Scratch &takerScratch)
        : PackingPool(count, threads, ahead, budget, std::move(job), taker, &takerScratch)
    {
    }

    ~PackingPool() { stop(); }
    PackingPool(const PackingPool &) = delete;
    PackingPool &operator=(const PackingPool &) = delete;

    // The result of job `index`, which is the next in order. A job that
    // threw throws here, once the workers have stopped.
    Result take(qint64 index)
    {
        std::optional<Result> result = take(index, Waiting());
        Q_ASSERT(result);
        return std::move(*result);
    }

    // The same, calling `waiting` as jobs tell of progress; nothing once it
    // returned false, and the pool then stops.
    std::optional<Result> take(qint64 index, const Waiting &waiting)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        Q_ASSERT(index == m_taken && index < m_count);
        Slot &slot = slotOf(index);
        m_waiting = waiting ? &waiting : nullptr;
        while (!slot.done && !m_gaveUp) {
            // Its own jobs never wait for room, so it starts one only
            // while there is some.
            if (m_helps && m_next < m_count && m_next < m_taken + m_ahead && m_held < m_budget) {
                const qint64 mine = m_next++;
                guard.unlock();
                run(mine, m_takerScratch, true);
                guard.lock();
                continue;
            }
            if (m_waiting && m_news != m_newsTold) {
                m_newsTold = m_news;
                guard.unlock();
                const bool goOn = waiting();
                guard.lock();
                if (!goOn)
                    giveUp();
                continue;
            }
            m_takerWaits = true;
            m_changed.wait(guard);
            m_takerWaits = false;
        }
        m_waiting = nullptr;
        if (m_gaveUp)
            return std::nullopt;
        std::optional<Result> result(std::move(slot.result));
        const std::exception_ptr failure = slot.failure;
        slot = Slot();
        m_held -= std::exchange(m_heldBy[std::size_t(index % qint64(m_slots.size()))], 0);
        ++m_taken;
        if (m_workersWait > 0)
            m_changed.notify_all();
        guard.unlock();
        if (failure) {
            // Nothing goes on beside the caller as the failure travels
            // (out of memory, say).
            stop();
            std::rethrow_exception(failure);
        }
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

    PackingPool(qint64 count, int threads, int ahead, qint64 budget, Job job, Taker taker, Scratch *takerScratch)
        : m_count(count)
        , m_ahead(std::max(1, ahead))
        , m_budget(budget)
        , m_job(std::move(job))
        , m_slots(std::size_t(std::max<qint64>(1, std::min<qint64>(count, m_ahead))))
        , m_heldBy(m_slots.size(), 0)
        , m_ownScratch(takerScratch ? nullptr : std::make_unique<Scratch>())
        , m_takerScratch(takerScratch ? *takerScratch : *m_ownScratch)
    {
        const qint64 hands = std::min<qint64>(threads, count);
        for (qint64 w = taker == Taker::Helps ? 1 : 0; w < hands; ++w) {
            try {
                m_workers.emplace_back([this] { work(); });
            } catch (const std::system_error &) {
                break; // fewer hands, same results
            }
        }
        m_helps = taker == Taker::Helps || m_workers.empty();
    }

    Slot &slotOf(qint64 index) { return m_slots[std::size_t(index % qint64(m_slots.size()))]; }

    bool admit(qint64 index, bool byTaker, qint64 bytes)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (!byTaker) {
            ++m_workersWait;
            m_changed.wait(guard, [&] { return m_stopping || index == m_taken || m_held + bytes <= m_budget; });
            --m_workersWait;
        }
        if (m_stopping)
            return false;
        m_held += bytes;
        m_heldBy[std::size_t(index % qint64(m_slots.size()))] += bytes;
        return true;
    }

    bool progressed(bool byTaker)
    {
        // The taker runs its own jobs inside take(), where m_waiting is
        // set; only the taker ever reads it.
        if (byTaker && m_waiting && !(*m_waiting)()) {
            const std::lock_guard<std::mutex> guard(m_lock);
            giveUp();
            return false;
        }
        const std::lock_guard<std::mutex> guard(m_lock);
        if (!byTaker) {
            ++m_news;
            if (m_takerWaits)
                m_changed.notify_all();
        }
        return !m_stopping;
    }

    // With m_lock held.
    void giveUp()
    {
        m_gaveUp = true;
        m_stopping = true;
        m_changed.notify_all();
    }

    void run(qint64 index, Scratch &scratch, bool byTaker)
    {
        const Admit admit(*this, index, byTaker);
        Result result{};
        std::exception_ptr failure;
        try {
            result = m_job(index, scratch, admit);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> guard(m_lock);
        Slot &slot = slotOf(index);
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
    const std::unique_ptr<Scratch> m_ownScratch; // when the caller gave none
    Scratch &m_takerScratch;
    const Waiting *m_waiting = nullptr; // during take()
    std::mutex m_lock;
    std::condition_variable m_changed;
    qint64 m_next = 0; // the next job to start
    qint64 m_taken = 0; // results taken so far
    qint64 m_held = 0; // bytes the jobs in hand hold
    qint64 m_news = 0; // progress told by workers
    qint64 m_newsTold = 0; // of that, passed on to `waiting`
    int m_workersWait = 0;
    bool m_takerWaits = false;
    bool m_stopping = false;
    bool m_gaveUp = false;
    bool m_helps = true; // the taker runs jobs; set before any is taken
};

} // namespace Quillory
