/*
 * Runs searches over journals written to temporary folders and checks the hits, their order, match
 * counts and positions, and the text shown for them. Files are written first, a sweep then reads
 * them into the store, and queries run on a snapshot of that store. One small journal, filled
 * once, serves the tests that only read; those that need special texts build their own. An
 * abandoned query yields no result at all, while a query without matches yields an empty one.
 */
#include "tests/unit/search/SearchJournal.h"

#include "search/OnThisDay.h"
#include "search/Snippet.h"
#include "search/TextFold.h"
#include "tests/support/SeededRandom.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

// Queries over a small journal: which entries match, in what order, with
// how many matches, and what a result shows of them.
class TestCorpusSearch final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void words_data();
    void words();
    void counts_data();
    void counts();
    void densePlainCount_data();
    void densePlainCount();
    void longEntry();
    void charactersNotBytes_data();
    void charactersNotBytes();
    void abandoned();
    void twoThreadsSameAnswer_data();
    void twoThreadsSameAnswer();
    void abandonedWithTwoThreads();
    void snippet_data();
    void snippet();
    void firstLine();
    void onThisDay();

private:
    // Not written to after initTestCase, so the tests that share it do not depend on their order.
    // A file added there can change the expected titles in several tables.
    SearchJournal m_journal;
};

// Qt Test calls this once before the test functions and runs none of them if it fails. The files
// lie in the top folder and at different depths below it; titles are the file names without
// ".TXT", whatever the folder.
void TestCorpusSearch::initTestCase()
{
    m_journal.write(u"2000年11月20日.TXT"_s, u"朝から雨。散歩はやめた。\r\n"_s);
    m_journal.write(u"11月/2000年11月21日.TXT"_s, u"晴れ。川沿いを散歩した。\r\n雨は降らない。"_s);
    m_journal.write(u"2000年/11月/2000年11月22日.TXT"_s, u"散歩。散歩。"_s);
    m_journal.write(u"1月/1999年1月1日.TXT"_s, u"雨　ｶﾞｿﾘﾝを入れた"_s);
    m_journal.write(u"メモ.TXT"_s, u"雨の日のメモ"_s);
    m_journal.writeBytes(u"2000年11月23日.TXT"_s, QByteArray("\x83\x41\x83\x43\x95\x5c\x8e\xa6", 8)); // アイ表示
    QCOMPARE(m_journal.sweep().read, 6);
}

void TestCorpusSearch::words_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("titles");

    const QString d20 = u"2000年11月20日"_s, d21 = u"2000年11月21日"_s, d22 = u"2000年11月22日"_s;
    const QString newYear = u"1999年1月1日"_s, memo = u"メモ"_s;
    QTest::newRow("one word, newest first, undated last") << u"雨"_s << QStringList{d21, d20, newYear, memo};
    QTest::newRow("two words must both occur") << u"雨 散歩"_s << QStringList{d21, d20};
    QTest::newRow("full-width blank") << u"雨　散歩"_s << QStringList{d21, d20};
    QTest::newRow("tab") << u"雨\t散歩"_s << QStringList{d21, d20};
    QTest::newRow("in any order") << u"散歩 雨"_s << QStringList{d21, d20};
    QTest::newRow("three words") << u"散歩 雨 川"_s << QStringList{d21};
    QTest::newRow("blanks around") << u"  雨  "_s << QStringList{d21, d20, newYear, memo};
    QTest::newRow("one word missing") << u"雨 雪"_s << QStringList{};
    QTest::newRow("the same word twice") << u"散歩 散歩"_s << QStringList{d22, d21, d20};
    // The entry of the 21st has "た。" at the end of one line and "雨" at the start of the next, so
    // this would match only if the break were skipped.
    QTest::newRow("across a line break no match") << u"た。雨"_s << QStringList{};
    // The entry holds the half-width "ｶﾞｿﾘﾝ". It is found with kanaAlike off, so folding of width
    // does not depend on that switch.
    QTest::newRow("folded word") << u"ガソリン"_s << QStringList{newYear};
    QTest::newRow("only blanks") << u"　 "_s << QStringList{};
    QTest::newRow("a 0 parts words") << QString(u"散歩\0雨"_s) << QStringList{d21, d20};
    QTest::newRow("a 0 alone is no word") << QString(QChar(0)) << QStringList{};
}

void TestCorpusSearch::words()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, titles);
    QCOMPARE(m_journal.find(typed), titles);
}

void TestCorpusSearch::counts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("first");

    QTest::newRow("twice") << u"散歩"_s << u"2000年11月22日"_s << 2 << 0;
    // 散歩 starts at index 7 and 雨 comes after the line break: the count is 1 + 1, and first is the
    // lower position although 雨 is typed first.
    QTest::newRow("words added up") << u"雨 散歩"_s << u"2000年11月21日"_s << 2 << 7;
    QTest::newRow("first of any word") << u"散歩 朝"_s << u"2000年11月20日"_s << 2 << 0;
    QTest::newRow("matches do not overlap") << u"散歩。散"_s << u"2000年11月22日"_s << 1 << 0;
}

void TestCorpusSearch::counts()
{
    QFETCH(QString, typed);
    QFETCH(QString, title);
    QFETCH(int, count);
    QFETCH(int, first);
    const auto snap = m_journal.store().snapshot();
    const auto hits = CorpusSearch::run(*snap, SearchQuery(typed, false));
    QVERIFY(hits);
    for (const SearchHit &h : *hits) {
        if (Cp932::decode(snap->chunks[h.chunk]->entries[h.entry].title) != title)
            continue;
        QCOMPARE(int(h.count), count);
        QCOMPARE(int(h.first), first);
        return;
    }
    // Reached only when no hit has the title; without it an absent entry would pass unchecked.
    QFAIL("the entry was not found");
}

namespace {

// Matches of word in text, each starting after the one before ends, and
// where the first lies (-1: none): what the search must report, counted the
// slow way.
std::pair<int, qsizetype> plainCount(const QString &text, const QString &word)
{
    int count = 0;
    qsizetype first = -1;
    // Stepping by word.size() keeps matches apart: "のの" in "ののの" is found at 0, then sought from
    // 2, giving {1, 0}. An empty word would never advance, so none may be passed.
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + word.size())) {
        if (count++ == 0)
            first = at;
    }
    return {count, first};
}

} // namespace

void TestCorpusSearch::densePlainCount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kanaAlike");
    QTest::newRow("one character") << u"の"_s << false;
    QTest::newRow("two characters") << u"の雨"_s << false;
    QTest::newRow("two characters, the same") << u"のの"_s << false;
    QTest::newRow("three characters, the same") << u"ののの"_s << false;
    QTest::newRow("ends as it begins") << u"の雨の"_s << false;
    QTest::newRow("two words") << u"の あ"_s << false;
    QTest::newRow("switch: one character") << u"あ"_s << true;
    QTest::newRow("switch: two characters") << u"あの"_s << true;
}

// Entries made of a few characters, so that matches crowd together, lie at
// every position of the eight characters looked at together, and touch the
// ends of the entries.
void TestCorpusSearch::densePlainCount()
{
    QFETCH(QString, typed);
    QFETCH(bool, kanaAlike);
    static const QString alphabet = u"のの雨あアｱ"_s;
    SearchJournal journal;
    SeededRandom random;
    QHash<QString, QString> texts;
    for (int day = 1; day <= 28; ++day) {
        QString text;
        const int length = int(random.bounded(90));
        for (int i = 0; i < length; ++i)
            text += alphabet.at(random.bounded(quint32(alphabet.size())));
        const QString title = u"2001年2月%1日"_s.arg(day);
        journal.write(title + u".TXT"_s, text);
        // TextFold itself does the folding, so the comparison below is about matching and
        // counting, not about folding. kana replaces characters one for one, so positions do not
        // move.
        QString folded = TextFold::folded(text);
        if (kanaAlike) {
            for (QChar &c : folded)
                c = QChar(TextFold::kana(c.unicode()));
        }
        texts.insert(title, folded);
    }
    QCOMPARE(journal.sweep().read, 28);

    const SearchQuery query(typed, kanaAlike);
    QStringList expected;
    // Days run downward because hits come newest first and the two lists are compared in order.
    for (int day = 28; day >= 1; --day) {
        const QString title = u"2001年2月%1日"_s.arg(day);
        int count = 0;
        qsizetype first = -1;
        bool all = true;
        for (const QString &word : query.words()) {
            const auto [n, at] = plainCount(texts.value(title), word);
            all = all && n > 0;
            count += n;
            // first is -1 until a word is found, then keeps the lowest start: with の at 4 and あ at
            // 1 it ends as 1.
            if (at >= 0 && (first < 0 || at < first))
                first = at;
        }
        if (all)
            expected.append(u"%1 %2 %3"_s.arg(title).arg(count).arg(first));
    }
    // If hardly any entry matched, two nearly empty lists would agree and prove little.
    QVERIFY(expected.size() > 3);

    const auto snap = journal.store().snapshot();
    const auto hits = CorpusSearch::run(*snap, query);
    QVERIFY(hits);
    QStringList found;
    for (const SearchHit &h : *hits)
        found.append(
            u"%1 %2 %3"_s.arg(Cp932::decode(snap->chunks[h.chunk]->entries[h.entry].title)).arg(h.count).arg(h.first));
    QCOMPARE(found, expected);
}

// More matches in one entry than a counter of sixteen bits holds.
void TestCorpusSearch::longEntry()
{
    SearchJournal journal;
    journal.write(u"2001年2月1日.TXT"_s, u"雨"_s + QString(600000, u'の') + u"雨"_s);
    journal.sweep();
    QCOMPARE(journal.counts(u"の"_s), QList<int>{600000});
    // Matches do not overlap, so the run gives 600000 / 2 pairs.
    QCOMPARE(journal.counts(u"のの"_s), QList<int>{300000});
    QCOMPARE(journal.counts(u"雨の"_s), QList<int>{1});
    // "の雨" occurs once, at the end, and "雨" twice, so the sum is 3; the last 雨 counts for both
    // words.
    QCOMPARE(journal.counts(u"の雨 雨"_s), QList<int>{3});
}

void TestCorpusSearch::charactersNotBytes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("titles");
    // ア is 83 41 and 表 is 95 5C: their second bytes are "A" and "\".
    QTest::newRow("a second byte is no letter") << u"a"_s << QStringList{};
    QTest::newRow("a second byte is no backslash") << u"\\"_s << QStringList{};
    QTest::newRow("the characters are found") << u"イ表"_s << QStringList{u"2000年11月23日"_s};
}

void TestCorpusSearch::charactersNotBytes()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, titles);
    QCOMPARE(m_journal.find(typed), titles);
}

void TestCorpusSearch::abandoned()
{
    const auto snap = m_journal.store().snapshot();
    int asked = 0;
    // The lambda answers true on its second call. A count that stays at 2 shows that run asks no
    // further once told to stop.
    const auto hits = CorpusSearch::run(*snap, SearchQuery(u"雨"_s, false), [&] { return ++asked == 2; });
    QVERIFY(!hits);
    QCOMPARE(asked, 2);
}

// A large journal is gone through by two threads, the older years on the
// second: every hit as one thread finds it, in the same order.
void TestCorpusSearch::twoThreadsSameAnswer_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kanaAlike");
    QTest::newRow("one character in several years") << u"雨"_s << false;
    QTest::newRow("two characters, counted") << u"散歩"_s << false;
    QTest::newRow("two words") << u"雨 散歩"_s << false;
    QTest::newRow("folded, kana alike") << u"がそりん"_s << true;
    QTest::newRow("no match") << u"象の鼻"_s << false;
}

void TestCorpusSearch::twoThreadsSameAnswer()
{
    QFETCH(QString, typed);
    QFETCH(bool, kanaAlike);
    const auto snap = m_journal.store().snapshot();
    QVERIFY(snap->chunks.size() >= 3);
    const SearchQuery query(typed, kanaAlike);
    const auto one = CorpusSearch::run(*snap, query, {}, 1);
    const auto two = CorpusSearch::run(*snap, query, {}, 2);
    // With an empty callback nothing can abandon the search, so both results must exist, even in
    // the "no match" row, where they hold no hits.
    QVERIFY(one && two);
    // Turns hits into nested lists that QCOMPARE can compare, so a difference in one of these five
    // fields or in the order fails the test.
    auto fields = [](const std::vector<SearchHit> &hits) {
        QList<QList<quint32>> list;
        for (const SearchHit &h : hits)
            list.append({h.chunk, h.entry, h.count, h.first, h.length});
        return list;
    };
    QCOMPARE(fields(*two), fields(*one));
}

// Only the calling thread asks, and it asks once more after the second
// thread is done: a query abandoned meanwhile gives no answer.
void TestCorpusSearch::abandonedWithTwoThreads()
{
    const auto snap = m_journal.store().snapshot();
    // A plain int is enough only because the second thread does not call the lambda; otherwise
    // this would be a data race.
    int asked = 0;
    const auto hits = CorpusSearch::run(
        *snap, SearchQuery(u"雨"_s, false), [&] { return ++asked == 2; }, 2);
    QVERIFY(!hits);
    QCOMPARE(asked, 2);
}

void TestCorpusSearch::snippet_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marked");

    // The mark covers five half-width characters where four were typed, since ﾞ is a character of
    // its own. The marked length must therefore come from the original text, not from the query.
    QTest::newRow("original characters") << u"がそりん"_s << u"1999年1月1日"_s << u"雨　ｶﾞｿﾘﾝを入れた"_s << u"ｶﾞｿﾘﾝ"_s;
    // The six characters before the match are た, 。, CR, LF, 雨 and は: the break uses up two of them
    // yet is shown as one blank. Only "。" follows the match, so there are no dots at the end.
    QTest::newRow("line break shown as a blank")
        << u"降らない"_s << u"2000年11月21日"_s << u"…た。　雨は降らない。"_s << u"降らない"_s;
}

void TestCorpusSearch::snippet()
{
    QFETCH(QString, typed);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, marked);
    const auto snap = m_journal.store().snapshot();
    const auto hits = CorpusSearch::run(*snap, SearchQuery(typed, true));
    QVERIFY(hits);
    // Only the first hit is looked at below, so the query must match exactly one entry.
    QCOMPARE(hits->size(), size_t(1));
    const SearchHit &h = hits->front();
    const CorpusChunk &chunk = *snap->chunks[h.chunk];
    QCOMPARE(Cp932::decode(chunk.entries[h.entry].title), title);
    const Snippet s = Snippet::around(chunk, chunk.entries[h.entry], h.first, h.length, 6);
    QCOMPARE(s.text, text);
    // markStart counts within s.text, the leading "…" included: it is 6 in the second row.
    QCOMPARE(s.text.mid(s.markStart, s.markLength), marked);
}

void TestCorpusSearch::firstLine()
{
    const auto found = m_journal.store().snapshot()->find(Cp932::encode(u"2000年11月21日"_s).value());
    QVERIFY(found);
    // No dots here, although the entry goes on after the break; the call below, cut inside the
    // line after three characters, gets them.
    QCOMPARE(Snippet::firstLine(*found->chunk, *found->entry), u"晴れ。川沿いを散歩した。"_s);
    QCOMPARE(Snippet::firstLine(*found->chunk, *found->entry, 3), u"晴れ。…"_s);
}

void TestCorpusSearch::onThisDay()
{
    SearchJournal journal;
    journal.write(u"2003年11月20日.TXT"_s, u"三年前"_s);
    journal.write(u"2001年11月20日.TXT"_s, u"一年前"_s);
    journal.write(u"2001年11月21日.TXT"_s, u"翌日"_s);
    journal.write(u"2004年11月20日.TXT"_s, u"今日"_s);
    journal.write(u"2005年11月20日.TXT"_s, u"未来"_s);
    journal.write(u"1996年2月29日.TXT"_s, u"閏日"_s);
    journal.write(u"11月20日.TXT"_s, u"日付でない題"_s);
    journal.sweep();
    const auto snap = journal.store().snapshot();
    auto titles = [&](QDate today) {
        QStringList out;
        for (const CorpusSnapshot::Ref &r : OnThisDay::find(*snap, today))
            out.append(Cp932::decode(r.entry->title));
        return out;
    };
    // Left out are the entry of today itself, the later one of 2005, the one of the 21st and the
    // title without a year. The extra parentheses keep the comma inside the braces from splitting
    // the macro's arguments.
    QCOMPARE(titles(QDate(2004, 11, 20)), (QStringList{u"2003年11月20日"_s, u"2001年11月20日"_s}));
    QCOMPARE(titles(QDate(2000, 2, 29)), QStringList{u"1996年2月29日"_s});
    // The entry of 29 February is not moved to 1 March in a year that lacks the day.
    QCOMPARE(titles(QDate(2001, 3, 1)), QStringList{});
}

QTEST_GUILESS_MAIN(TestCorpusSearch)
#include "tst_corpussearch.moc"
