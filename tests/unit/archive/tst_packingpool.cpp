#include "archive/PackingPool.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace Quillory;

namespace {

struct Scratch
{
    int jobs = 0; // done with this scratch
};

using Pool = PackingPool<qint64, Scratch>;

// Some work that takes longer for some jobs than for others.
qint64 busy(qint64 index)
{
    volatile qint64 sum = 0;
    for (qint64 i = 0; i < (index % 7) * 20000; ++i)
        sum = sum + i;
    return index;
}

// Spins until `done` holds; false when that took longer than any run
// that works would.
template<typename Done>
bool spinUntil(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A taker that helps: alone, with one worker and with three; and one that
// only takes, from one worker and from three.
void addThreadRows()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<Pool::Taker>("taker");
    for (const int threads : {1, 2, 4})
        QTest::addRow("%d thread%s", threads, threads == 1 ? "" : "s") << threads << Pool::Taker::Helps;
    for (const int workers : {1, 3})
        QTest::addRow("%d worker%s, the taker only takes", workers, workers == 1 ? "" : "s")
            << workers << Pool::Taker::OnlyTakes;
}

} // namespace

class TestPackingPool final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resultsInOrder_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("ahead");
        QTest::addColumn<Pool::Taker>("taker");
        QTest::newRow("the taker alone") << 1 << 8 << Pool::Taker::Helps;
        QTest::newRow("two threads") << 2 << 8 << Pool::Taker::Helps;
        QTest::newRow("four threads, one ahead") << 4 << 1 << Pool::Taker::Helps;
        QTest::newRow("more threads than jobs") << 300 << 500 << Pool::Taker::Helps;
        QTest::newRow("one worker, the taker only takes") << 1 << 8 << Pool::Taker::OnlyTakes;
        QTest::newRow("three workers, one ahead, the taker only takes") << 3 << 1 << Pool::Taker::OnlyTakes;
        QTest::newRow("more workers than jobs, the taker only takes") << 300 << 500 << Pool::Taker::OnlyTakes;
    }
    void resultsInOrder()
    {
        QFETCH(int, threads);
        QFETCH(int, ahead);
        QFETCH(Pool::Taker, taker);
        std::atomic<int> ran{0};
        Pool pool(
            200, threads, ahead, 1 << 20,
            [&](qint64 index, Scratch &scratch, const Pool::Admit &admit) {
                ++scratch.jobs;
                ++ran;
                return admit(1) ? busy(index) : -1;
            },
            taker);
        for (qint64 i = 0; i < 200; ++i)
            QCOMPARE(pool.take(i), i);
        QCOMPARE(ran.load(), 200);
    }

    // What jobs hold stays within the budget, but for the oldest job and
    // one the taker runs, which never wait. (Counted here until the taker
    // has its result back, which is one job later than the pool counts.)
    void budgetBoundsWhatJobsHold()
    {
        constexpr qint64 Budget = 10;
        constexpr qint64 JobBytes = 3;
        std::atomic<qint64> held{0};
        std::atomic<qint64> most{0};
        Pool pool(300, 4, 100, Budget, [&](qint64 index, Scratch &, const Pool::Admit &admit) {
            if (!admit(JobBytes))
                return qint64(-1);
            const qint64 now = held += JobBytes;
            qint64 seen = most;
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            return busy(index);
        });
        for (qint64 i = 0; i < 300; ++i) {
            QCOMPARE(pool.take(i), i);
            held -= JobBytes;
        }
        QVERIFY2(most <= Budget + 3 * JobBytes, qPrintable(QString::number(most)));
        QVERIFY(most >= JobBytes);
    }

    void failedJobThrowsWhereItIsTaken()
    {
        Pool pool(10, 3, 10, 100, [](qint64 index, Scratch &, const Pool::Admit &) {
            if (index == 5)
                throw std::runtime_error("job 5");
            return index;
        });
        for (qint64 i = 0; i < 5; ++i)
            QCOMPARE(pool.take(i), i);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, pool.take(5));
        QCOMPARE(pool.take(6), qint64(6));
    }

    void failedJobStopsWorkersBeforeItIsRaised_data() { addThreadRows(); }
    void failedJobStopsWorkersBeforeItIsRaised()
    {
        QFETCH(int, threads);
        QFETCH(Pool::Taker, taker);
        std::atomic<int> running{0};
        Pool pool(
            100, threads, 100, 100,
            [&](qint64 index, Scratch &, const Pool::Admit &) {
                ++running;
                busy(index + 6); // long enough for every worker to be in a job
                --running;
                if (index == 2)
                    throw std::bad_alloc();
                return index;
            },
            taker);
        for (qint64 i = 0; i < 2; ++i)
            QCOMPARE(pool.take(i), i);
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, pool.take(2));
        QCOMPARE(running.load(), 0);
    }

    // The taker's own jobs run with the scratch it was given, and only
    // they do; a taker that only takes runs none.
    void takerScratchServesTheTakerAlone_data() { addThreadRows(); }
    void takerScratchServesTheTakerAlone()
    {
        QFETCH(int, threads);
        QFETCH(Pool::Taker, taker);
        Scratch given;
        const std::thread::id takerThread = std::this_thread::get_id();
        std::atomic<int> misplaced{0};
        {
            Pool pool(
                200, threads, 8, 1 << 20,
                [&](qint64 index, Scratch &scratch, const Pool::Admit &) {
                    if ((&scratch == &given) != (std::this_thread::get_id() == takerThread))
                        ++misplaced;
                    ++scratch.jobs;
                    return busy(index);
                },
                taker, given);
            for (qint64 i = 0; i < 200; ++i)
                QCOMPARE(pool.take(i), i);
        }
        QCOMPARE(misplaced.load(), 0);
        if (taker == Pool::Taker::OnlyTakes)
            QCOMPARE(given.jobs, 0);
        else if (threads == 1)
            QCOMPARE(given.jobs, 200);
    }

    // A job tells of progress and goes on only once the taker has heard of
    // it: at once for the taker's own jobs, and while it waits for a
    // result for a worker's. With workers, the taker's own jobs tell
    // nothing (their word would carry the workers' too) and wait for a
    // worker to start a job, so that no run leaves the workers' way untried.
    void takerHearsOfProgress_data() { addThreadRows(); }
    void takerHearsOfProgress()
    {
        QFETCH(int, threads);
        QFETCH(Pool::Taker, taker);
        const std::thread::id takerThread = std::this_thread::get_id();
        std::atomic<int> heard{0};
        std::atomic<int> unheard{0};
        std::atomic<int> workerJobs{0};
        std::atomic<bool> elsewhere{false};
        auto job = [&](qint64 index, Scratch &, const Pool::Admit &admit) {
            const bool byTaker = std::this_thread::get_id() == takerThread;
            if (byTaker && threads > 1)
                return spinUntil([&] { return workerJobs > 0; }) ? index : qint64(-2);
            if (!byTaker)
                ++workerJobs;
            const int before = heard;
            if (!admit.progressed())
                return qint64(-1);
            if (!(byTaker ? heard > before : spinUntil([&] { return heard > before; })))
                ++unheard;
            return index;
        };
        Pool pool(12, threads, 4, 1 << 20, job, taker);
        const Pool::Waiting waiting = [&] {
            if (std::this_thread::get_id() != takerThread)
                elsewhere = true;
            ++heard;
            return true;
        };
        for (qint64 i = 0; i < 12; ++i)
            QCOMPARE(pool.take(i, waiting), std::optional<qint64>(i));
        QCOMPARE(unheard.load(), 0);
        QVERIFY(!elsewhere);
    }

    // `waiting` returning false ends the taking and stops every job at its
    // next word of progress; it is not asked again.
    void givingUpStopsEveryJob_data() { addThreadRows(); }
    void givingUpStopsEveryJob()
    {
        QFETCH(int, threads);
        QFETCH(Pool::Taker, taker);
        std::atomic<int> started{0};
        std::atomic<int> stopped{0};
        int asked = 0;
        // Jobs that go on until they are stopped.
        auto job = [&](qint64, Scratch &, const Pool::Admit &admit) {
            ++started;
            if (spinUntil([&] { return !admit.progressed(); }))
                ++stopped;
            return qint64(0);
        };
        {
            Pool pool(20, threads, 20, 1 << 20, job, taker);
            QCOMPARE(pool.take(0, [&] { return ++asked < 3; }), std::nullopt);
            QCOMPARE(pool.take(0, [&] { return ++asked < 3; }), std::nullopt);
            // before the pool's end stops them anyway
            QVERIFY(spinUntil([&] { return stopped == started; }));
        }
        QCOMPARE(asked, 3);
        QVERIFY(started >= 1);
    }

    // Workers waiting for room give up when the pool stops; nothing hangs.
    void stopReleasesWaitingWorkers()
    {
        std::atomic<int> asking{0};
        std::atomic<int> refused{0};
        {
            // No room at all: only the oldest job gets any.
            Pool pool(50, 4, 50, 0, [&](qint64, Scratch &, const Pool::Admit &admit) {
                ++asking;
                if (!admit(1))
                    ++refused;
                return qint64(0);
            });
            while (asking < 2)
                std::this_thread::yield();
            pool.stop();
        }
        QVERIFY(refused >= 1);
    }
};

QTEST_GUILESS_MAIN(TestPackingPool)
#include "tst_packingpool.moc"
