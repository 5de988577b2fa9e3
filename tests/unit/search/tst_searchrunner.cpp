/*
 * Checks how SearchRunner treats queries that come too fast and queries that come one at a time.
 * Each test sweeps a small journal and gives the runner two callbacks, one that hands it a
 * snapshot to search and one that collects its answers. What the callbacks collect is shared with
 * the test, so both sides reach it under one mutex. The first test holds a query at a gate while
 * others are submitted; the second waits for each answer before it submits again.
 */
#include "tests/unit/search/SearchJournal.h"

#include "search/SearchRunner.h"

#include <QTest>

#include <condition_variable>
#include <mutex>
#include <set>

using namespace Quillory;
using namespace Qt::StringLiterals;

// Queries typed one after another: the one running stops when the next
// comes, and those that were overtaken before they began never run.
class TestSearchRunner final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void overtakenQueriesAreDropped();
    void answersEveryQueryGivenTime();
};

namespace {

// Holds the runner inside its first query until let go.
class Gate final
{
public:
    // Wakes the test first, then sleeps; the condition variable gives up the mutex meanwhile, so
    // open() can take it. If open() came earlier, this returns at once.
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_open = false;
};

} // namespace

void TestSearchRunner::overtakenQueriesAreDropped()
{
    SearchJournal journal;
    for (int year = 1990; year < 2000; ++year)
        journal.write(u"%1年1月1日.TXT"_s.arg(year), u"雨と散歩"_s);
    journal.sweep();

    std::mutex mutex;
    // A set, since the hook may report the same generation more than once.
    std::set<quint64> ran;
    std::vector<std::shared_ptr<const SearchResults>> delivered;
    Gate gate;
    // The callbacks keep references to the journal, the mutex and the list, so these are declared
    // before the runner and outlive it.
    SearchRunner runner([&] { return journal.store().snapshot(); },
                        [&](std::shared_ptr<const SearchResults> r) {
                            std::lock_guard lock(mutex);
                            delivered.push_back(std::move(r));
                        });
    std::atomic<bool> held{false};
    runner.setChunkHook([&](quint64 generation) {
        {
            std::lock_guard lock(mutex);
            ran.insert(generation);
        }
        // exchange() returns the old value, so only the first call waits; later calls go straight
        // through.
        if (!held.exchange(true))
            gate.wait();
    });
    const quint64 first = runner.submit(SearchQuery(u"雨"_s, false));
    // Without this wait the second query could overtake the first before it began, and the first
    // would be missing from ran.
    gate.waitUntilHeld();
    const quint64 second = runner.submit(SearchQuery(u"散"_s, false));
    const quint64 third = runner.submit(SearchQuery(u"散歩"_s, false));
    const quint64 last = runner.submit(SearchQuery(u"散歩 雨"_s, false));
    QVERIFY(first < second && second < third && third < last);
    gate.open();

    // One more query after the last answer: a query wrongly kept in a
    // queue would be answered before it.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 std::lock_guard lock(mutex);
                                 return !delivered.empty();
                             }()),
                             10000);
    const quint64 after = runner.submit(SearchQuery(u"雨"_s, false));
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 std::lock_guard lock(mutex);
                                 return delivered.back()->generation == after;
                             }()),
                             10000);
    std::lock_guard lock(mutex);
    // Only last and after are answered: first had begun but was overtaken, second and third were
    // overtaken while the gate was shut.
    QCOMPARE(delivered.size(), size_t(2));
    QCOMPARE(delivered.front()->generation, last);
    QCOMPARE(delivered.front()->hits.size(), size_t(10));
    QCOMPARE(ran, (std::set<quint64>{first, last, after}));
}

void TestSearchRunner::answersEveryQueryGivenTime()
{
    SearchJournal journal;
    journal.write(u"2000年1月1日.TXT"_s, u"雨"_s);
    journal.write(u"2000年1月2日.TXT"_s, u"晴れ"_s);
    journal.sweep();
    std::mutex mutex;
    std::vector<std::shared_ptr<const SearchResults>> delivered;
    SearchRunner runner([&] { return journal.store().snapshot(); },
                        [&](std::shared_ptr<const SearchResults> r) {
                            std::lock_guard lock(mutex);
                            delivered.push_back(std::move(r));
                        });
    // Each answer is awaited before the next query goes out, so none is overtaken and the count
    // grows by exactly one.
    for (const QString &q : {u"雨"_s, u"晴"_s, u"雪"_s}) {
        const size_t before = [&] {
            std::lock_guard lock(mutex);
            return delivered.size();
        }();
        runner.submit(SearchQuery(q, false));
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     std::lock_guard lock(mutex);
                                     return delivered.size() == before + 1;
                                 }()),
                                 10000);
    }
    std::lock_guard lock(mutex);
    // 雪 is in neither file, yet its empty result is delivered like the others; 晴 is found inside
    // 晴れ.
    QCOMPARE(delivered[0]->hits.size(), size_t(1));
    QCOMPARE(delivered[1]->hits.size(), size_t(1));
    QCOMPARE(delivered[2]->hits.size(), size_t(0));
}

QTEST_GUILESS_MAIN(TestSearchRunner)
#include "tst_searchrunner.moc"
