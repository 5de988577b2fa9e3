/*
 * Checks the rows a SearchResultsModel gives, read through its roles, after it is handed either a
 * search answer or a day to look back on. initTestCase() writes and sweeps one journal and notes
 * which titles the tree has; the tests after it only read both. A test makes its own model, fills
 * it with showResults() or showOnThisDay(), and then asks for rows, flags and steps. The function
 * given to the model's constructor tells it whether the tree has a title, and treeChanged()
 * announces that its answers may differ.
 */
#include "tests/unit/search/SearchJournal.h"

#include "search/SearchResultsModel.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

// The rows of the results list, without a list: an answer's rows, this day
// in earlier years with its heading, where the keys move, and which days
// the tree lacks.
class TestSearchResultsModel final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void answerRows();
    void onThisDayRows_data();
    void onThisDayRows();
    void step_data();
    void step();
    void rowOf();
    void missingFollowsTheTree();

private:
    std::shared_ptr<const SearchResults> answer(const QString &typed) const;
    QStringList shown(const SearchResultsModel &model) const;

    // Filled once in initTestCase() and shared by the tests, which count on exactly these five
    // entries; another one could shift rows and match counts.
    SearchJournal m_journal;
    // Titles as code page 932 bytes, the form in which the model asks for them.
    QSet<QByteArray> m_tree;
};

void TestSearchResultsModel::initTestCase()
{
    m_journal.write(u"2000年11月20日.TXT"_s, u"朝から雨。散歩はやめた。\r\n"_s);
    m_journal.write(u"11月/1999年11月20日.TXT"_s, u"雨の一日。\r\n二行目"_s);
    m_journal.write(u"1998年11月20日.TXT"_s, u"晴れ。"_s);
    m_journal.write(u"2000年11月21日.TXT"_s, u"雨。雨。雨。"_s);
    m_journal.write(u"メモ.TXT"_s, u"雨の日のメモ"_s);
    QCOMPARE(m_journal.sweep().read, 5);
    // 2000年11月21日 is in the journal but not put in the tree, so its row is the one marked as
    // missing.
    for (const QString &title : {u"2000年11月20日"_s, u"1999年11月20日"_s, u"1998年11月20日"_s, u"メモ"_s})
        m_tree.insert(Cp932::encode(title).value());
}

// Runs a search on the store as it stands and packs it for showResults(). Query, snapshot and hits
// go together, since the hits point into the snapshot they were found in.
std::shared_ptr<const SearchResults> TestSearchResultsModel::answer(const QString &typed) const
{
    auto results = std::make_shared<SearchResults>();
    results->query = SearchQuery(typed, false);
    results->snapshot = m_journal.store().snapshot();
    results->hits = *CorpusSearch::run(*results->snapshot, results->query);
    return results;
}

QStringList TestSearchResultsModel::shown(const SearchResultsModel &model) const
{
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r)
        rows.append(model.index(r).data().toString());
    return rows;
}

void TestSearchResultsModel::answerRows()
{
    SearchResultsModel model([this](const QByteArray &title) { return m_tree.contains(title); });
    // Set up before the model gets rows, so the tester follows the changes made by showResults()
    // and clear() and reports a broken model rule as a failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.showResults(answer(u"雨"_s));
    QVERIFY(model.showsResults());
    // Newest first; a dated title with its weekday, another as it is.
    QCOMPARE(shown(model),
             (QStringList{u"2000年11月21日（火）"_s, u"2000年11月20日（月）"_s, u"1999年11月20日（土）"_s, u"メモ"_s}));
    const QModelIndex first = model.index(0);
    QCOMPARE(SearchResultsModel::Kind(first.data(SearchResultsModel::KindRole).toInt()),
             SearchResultsModel::Kind::Result);
    QCOMPARE(first.data(SearchResultsModel::TitleRole).toByteArray(), Cp932::encode(u"2000年11月21日"_s).value());
    QCOMPARE(first.data(SearchResultsModel::CountRole).toInt(), 3);
    const QString snippet = first.data(SearchResultsModel::SnippetRole).toString();
    QCOMPARE(snippet.mid(first.data(SearchResultsModel::MarkStartRole).toInt(),
                         first.data(SearchResultsModel::MarkLengthRole).toInt()),
             u"雨"_s);
    QVERIFY(first.flags() & Qt::ItemIsSelectable);
    // Title, missing note, number of places and snippet in one string; the note is there because
    // m_tree lacks this day.
    QCOMPARE(first.data(Qt::AccessibleTextRole).toString(),
             u"2000年11月21日（火）（ツリーにない日）　3か所　雨。雨。雨。"_s);
    QCOMPARE(model.firstEntryRow(), 0);
    // Three rainy places on the 21st, one on the 20th, the 1999 entry's
    // one and the note's one.
    QCOMPARE(model.matchCount(), 6);
    model.clear();
    QCOMPARE(model.matchCount(), 0);
}

void TestSearchResultsModel::onThisDayRows_data()
{
    QTest::addColumn<QDate>("day"); // the day looked at
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<SearchResultsModel::Kind>>("kinds");
    // Counted in calendar years from today, not from the day looked at: on 3 March 2003 the entry
    // of 20 November 1999 is 4 years ago, though four full years have not passed. Rows that are no
    // entry give 0.
    QTest::addColumn<QList<int>>("yearsAgo");

    using Kind = SearchResultsModel::Kind;
    QTest::newRow("two earlier years, newest first")
        << QDate(2001, 11, 20) << QDate(2001, 11, 20)
        << QStringList{u"過去のこの日（11月20日）"_s, u"2000年11月20日（月）"_s, u"1999年11月20日（土）"_s,
                       u"1998年11月20日（金）"_s}
        << QList<Kind>{Kind::Heading, Kind::Result, Kind::Result, Kind::Result} << QList<int>{0, 1, 2, 3};
    QTest::newRow("this year's own entry left out")
        << QDate(2000, 11, 20) << QDate(2000, 11, 20)
        << QStringList{u"過去のこの日（11月20日）"_s, u"1999年11月20日（土）"_s, u"1998年11月20日（金）"_s}
        << QList<Kind>{Kind::Heading, Kind::Result, Kind::Result} << QList<int>{0, 1, 2};
    QTest::newRow("nothing on this day") << QDate(2001, 3, 3) << QDate(2001, 3, 3)
                                         << QStringList{u"過去のこの日（3月3日）"_s,
                                                        u"これまでの年のこの日に書いた日記はありません"_s}
                                         << QList<Kind>{Kind::Heading, Kind::Note} << QList<int>{0, 0};
    // A day the picker shows, not today: named, its earlier years only,
    // and how long ago still counted from today.
    QTest::newRow("another day, named") << QDate(2000, 11, 20) << QDate(2003, 3, 3)
                                        << QStringList{u"過去の11月20日"_s, u"1999年11月20日（土）"_s,
                                                       u"1998年11月20日（金）"_s}
                                        << QList<Kind>{Kind::Heading, Kind::Result, Kind::Result}
                                        << QList<int>{0, 4, 5};
    // The journal has an entry for 21 November 2000, before today but after the day looked at, so
    // it does not count as an earlier year.
    QTest::newRow("another day without entries")
        << QDate(1999, 11, 21) << QDate(2001, 11, 20)
        << QStringList{u"過去の11月21日"_s, u"1999年より前の11月21日に書いた日記はありません"_s}
        << QList<Kind>{Kind::Heading, Kind::Note} << QList<int>{0, 0};
}

void TestSearchResultsModel::onThisDayRows()
{
    QFETCH(QDate, day);
    QFETCH(QDate, today);
    QFETCH(QStringList, rows);
    QFETCH(QList<SearchResultsModel::Kind>, kinds);
    QFETCH(QList<int>, yearsAgo);
    SearchResultsModel model([this](const QByteArray &title) { return m_tree.contains(title); });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.showOnThisDay(m_journal.store().snapshot(), day, today);
    QVERIFY(!model.showsResults());
    QCOMPARE(shown(model), rows);
    for (int r = 0; r < model.rowCount(); ++r) {
        const auto kind = SearchResultsModel::Kind(model.index(r).data(SearchResultsModel::KindRole).toInt());
        // Equal rows, checked above, mean r stays within kinds and yearsAgo, which have one value
        // per row.
        QCOMPARE(kind, kinds[r]);
        QCOMPARE(model.opensEntry(r), kind == SearchResultsModel::Kind::Result);
        QCOMPARE(bool(model.index(r).flags() & Qt::ItemIsSelectable), kind == SearchResultsModel::Kind::Result);
        QCOMPARE(model.index(r).data(SearchResultsModel::YearsAgoRole).toInt(), yearsAgo[r]);
    }
    // With no result row indexOf() gives -1, which is also what firstEntryRow() has to answer.
    QCOMPARE(model.firstEntryRow(), kinds.indexOf(SearchResultsModel::Kind::Result));
}

void TestSearchResultsModel::step_data()
{
    QTest::addColumn<bool>("onThisDay"); // the heading and three entries below it; else the answer's four rows
    QTest::addColumn<int>("from"); // -1: no row chosen
    QTest::addColumn<int>("by");
    QTest::addColumn<int>("to"); // -1: nowhere to go, the choice stays

    // From no row, the step lands on the first entry: 0 in an answer, 1 where a heading stands at
    // 0.
    QTest::newRow("Down from no row: the first entry") << false << -1 << 1 << 0;
    QTest::newRow("Down from no row, past the heading") << true << -1 << 1 << 1;
    QTest::newRow("Down") << false << 1 << 1 << 2;
    QTest::newRow("Up") << false << 2 << -1 << 1;
    QTest::newRow("Down at the last row stays on it") << false << 3 << 1 << 3;
    QTest::newRow("Up at the first row stays on it") << false << 0 << -1 << 0;
    // 1 - 1 is the heading's row, which cannot be chosen, and no entry lies above it, so the
    // answer is -1. In an answer's list the same key at row 0 stays at 0.
    QTest::newRow("Up onto the heading: nowhere") << true << 1 << -1 << -1;
    // 0 + 10 is held to the last row, 3; in the row below, 3 - 10 is held to 0.
    QTest::newRow("a page down beyond the end: the last") << false << 0 << 10 << 3;
    QTest::newRow("a page up beyond the start: the first") << false << 3 << -10 << 0;
    QTest::newRow("a page down within") << true << 1 << 2 << 3;
}

void TestSearchResultsModel::step()
{
    QFETCH(bool, onThisDay);
    QFETCH(int, from);
    QFETCH(int, by);
    QFETCH(int, to);
    SearchResultsModel model({});
    if (onThisDay)
        model.showOnThisDay(m_journal.store().snapshot(), QDate(2001, 11, 20), QDate(2001, 11, 20));
    else
        model.showResults(answer(u"雨"_s));
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.step(from, by), to);
}

void TestSearchResultsModel::rowOf()
{
    SearchResultsModel model({});
    model.showResults(answer(u"雨"_s));
    QCOMPARE(model.rowOf(Cp932::encode(u"1999年11月20日"_s).value()), 2);
    QCOMPARE(model.rowOf(Cp932::encode(u"1998年11月20日"_s).value()), -1); // no rain that day
    // Nothing to choose from: no rows, or a note only.
    model.clear();
    QCOMPARE(model.step(-1, 1), -1);
    QCOMPARE(model.rowOf(Cp932::encode(u"1999年11月20日"_s).value()), -1);
    // This gives a heading and a note, so there are rows but no entry to step to.
    model.showOnThisDay(m_journal.store().snapshot(), QDate(2001, 3, 3), QDate(2001, 3, 3));
    QCOMPARE(model.step(-1, 1), -1);
    QCOMPARE(model.firstEntryRow(), -1);
}

void TestSearchResultsModel::missingFollowsTheTree()
{
    // The model's function refers to this copy, so a title added below changes its answers while
    // m_tree stays as the other tests need it. Declared before the model, the set outlives it.
    QSet<QByteArray> tree = m_tree;
    SearchResultsModel model([&tree](const QByteArray &title) { return tree.contains(title); });
    model.showResults(answer(u"雨"_s));
    QVERIFY(model.index(0).data(SearchResultsModel::MissingRole).toBool());
    QVERIFY(!model.index(1).data(SearchResultsModel::MissingRole).toBool());
    // The day added to the tree: the list hears that every row may have
    // changed in this one respect, and the row says so.
    tree.insert(Cp932::encode(u"2000年11月21日"_s).value());
    // Made after showResults(), so it counts just what treeChanged() sends.
    QSignalSpy changed(&model, &SearchResultsModel::dataChanged);
    model.treeChanged();
    // One signal for the whole range, not one per row; its arguments are the first index, the last
    // index and the changed roles.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 0);
    QCOMPARE(changed[0][1].toModelIndex().row(), model.rowCount() - 1);
    QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{SearchResultsModel::MissingRole});
    QVERIFY(!model.index(0).data(SearchResultsModel::MissingRole).toBool());
}

QTEST_GUILESS_MAIN(TestSearchResultsModel)
#include "tst_searchresultsmodel.moc"
