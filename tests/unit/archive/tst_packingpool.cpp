#include "archive/PackingPool.h"

#include <QTest>

#include <atomic>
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

} // namespace

class TestPackingPool final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resultsInOrder_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("ahead");
        QTest::newRow("the taker alone") << 1 << 8;
        QTest::newRow("two threads") << 2 << 8;
        QTest::newRow("four threads, one ahead") << 4 << 1;
        QTest::newRow("more threads than jobs") << 300 << 500;
    }
    void resultsInOrder()
    {
        QFETCH(int, threads);
        QFETCH(int, ahead);
        std::atomic<int> ran{0};
        Pool pool(200, threads, ahead, 1 << 20, [&](qint64 index, Scratch &scratch, const Pool::Admit &admit) {
            ++scratch.jobs;
            ++ran;
            return admit(1) ? busy(index) : -1;
        });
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
