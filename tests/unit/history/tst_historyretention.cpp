/*
 * Checks which versions of one entry HistoryRetention::keep lets stay at a fixed now. Rows give
 * local times, at() turns them into UTC, and the flags that come back are written as a string of y
 * and n, one letter for each version in the order given.
 */
#include "history/HistoryRetention.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// "2026-12-17 11:00" in the person's local time.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm")).toUTC();
}

} // namespace

// Which versions of one entry stay, across the edges of the three spans.
class TestHistoryRetention final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keep_data();
    void keep();
};

void TestHistoryRetention::keep_data()
{
    // now is 2026-12-17 12:00; versions newest first; "y" stays, "n" goes.
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<QString>("kept");

    QTest::newRow("no versions") << QStringList{} << QString();
    QTest::newRow("the only version, years old") << QStringList{u"2001-01-01 09:00"_s} << u"y"_s;
    QTest::newRow("every version of the last 30 days")
        << QStringList{u"2026-12-17 11:59"_s, u"2026-12-17 11:58"_s, u"2026-11-17 12:00"_s} << u"yyy"_s;
    // Thirty days before now is 2026-11-17 12:00, which still counts as inside. 11:59 is just
    // outside, where one version a day stays, and 12:00 already is that day's.
    QTest::newRow("30 days to the minute stays, the same day's earlier one is that day's second")
        << QStringList{u"2026-12-17 11:00"_s, u"2026-11-17 12:00"_s, u"2026-11-17 11:59"_s} << u"yyn"_s;
    QTest::newRow("the newest of a day after 30 days")
        << QStringList{u"2026-12-17 11:00"_s, u"2026-10-01 18:00"_s, u"2026-10-01 09:00"_s, u"2026-09-30 23:59"_s}
        << u"yyny"_s;
    QTest::newRow("midnight parts two days")
        << QStringList{u"2026-12-17 11:00"_s, u"2026-06-02 00:00"_s, u"2026-06-01 23:59"_s} << u"yyy"_s;
    QTest::newRow("the newest of a month after a year")
        << QStringList{u"2026-12-17 11:00"_s, u"2025-11-20 09:00"_s, u"2025-11-05 09:00"_s, u"2025-10-31 23:59"_s}
        << u"yyny"_s;
    // The year's edge is 2025-12-17 12:00. The version of 18 December lies inside it and stays as
    // the newest of its day. The two older ones fall under the month rule, and December already
    // has a version that stays.
    QTest::newRow("a month that spans the year's edge is kept once")
        << QStringList{u"2026-12-17 11:00"_s, u"2025-12-18 13:00"_s, u"2025-12-17 10:00"_s, u"2025-12-01 10:00"_s}
        << u"yynn"_s;
    QTest::newRow("year end: December and January are two months")
        << QStringList{u"2026-12-17 11:00"_s, u"2021-01-01 00:00"_s, u"2020-12-31 23:59"_s} << u"yyy"_s;
    // The newest also counts as the one for May 2020, so the older one goes.
    QTest::newRow("the newest is kept though old and though its month has another")
        << QStringList{u"2020-05-20 09:00"_s, u"2020-05-10 09:00"_s} << u"yn"_s;
}

void TestHistoryRetention::keep()
{
    QFETCH(QStringList, times);
    QFETCH(QString, kept);
    QList<QDateTime> versions;
    for (const QString &t : std::as_const(times))
        versions.append(at(t));
    QString got;
    for (const bool k : HistoryRetention::keep(versions, at(QStringLiteral("2026-12-17 12:00"))))
        got += k ? u'y' : u'n';
    QCOMPARE(got, kept);
}

QTEST_GUILESS_MAIN(TestHistoryRetention)
#include "tst_historyretention.moc"
