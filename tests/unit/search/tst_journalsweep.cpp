/*
 * Writes entries into a journal folder, sweeps it, and checks what the search store then holds:
 * from which file an entry came, what its text shows, and how many files the sweep read. A test
 * first writes files, then calls sweep(), and only then asks journal.store() or journal.find(),
 * since the sweep is what carries the disk into the store. Each run builds its own SearchJournal,
 * so no row sees another's files. Calling close() and open() between two sweeps stands for the
 * program having been closed.
 */
#include "search/OnThisDay.h"
#include "search/Snippet.h"
#include "tests/unit/search/SearchJournal.h"

#include <QTest>

#include <utility>

#include <sys/stat.h>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// What happens to the entry of 20 November after the first sweep.
enum class Change { Changed, Added, Removed, ReplacedByRenameWithAnOlderTime, MovedToAMonthFolder };

} // namespace

// What the sweep finds on disk: the three places an entry may lie in, and
// every kind of change made while the program runs or while it is closed.
class TestJournalSweep final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void places_data();
    void places();
    void encodings_data();
    void encodings();
    void freshness_data();
    void freshness();
    void unchangedIsNotRead();

private:
    void placesJournal(SearchJournal &journal);
};

// Lays out the one journal that the rows of places_data() ask about, one title per row. Each file
// gets a text of its own, so places() can tell from the text which of two files with the same
// title was read.
void TestJournalSweep::placesJournal(SearchJournal &journal)
{
    journal.write(u"2000年11月20日.TXT"_s, u"根"_s);
    journal.write(u"11月/2000年11月21日.TXT"_s, u"月"_s);
    journal.write(u"2000年/11月/2000年11月22日.TXT"_s, u"年月"_s);
    journal.write(u"12月/2000年11月23日.TXT"_s, u"違う月"_s);
    journal.write(u"1999年/11月/2000年11月24日.TXT"_s, u"違う年"_s);
    journal.write(u"11月/メモ.TXT"_s, u"月のフォルダの題"_s);
    journal.write(u"2000年11月25日.txt"_s, u"小文字"_s);
    // Read as a number, 011 would be 11; the row for this title expects no entry, so the folder
    // name has to match as written.
    journal.write(u"011月/2000年11月26日.TXT"_s, u"零"_s);
    QDir().mkpath(journal.path(u"2000年11月27日.TXT"_s));
    // The same title in two places, twice over: the 28th in the journal folder and the month
    // folder, the 29th in the month folder and the year's. The first named of each pair is
    // expected to win.
    journal.write(u"2000年11月28日.TXT"_s, u"根の二十八日"_s);
    journal.write(u"11月/2000年11月28日.TXT"_s, u"月の二十八日"_s);
    journal.write(u"11月/2000年11月29日.TXT"_s, u"月の二十九日"_s);
    journal.write(u"2000年/11月/2000年11月29日.TXT"_s, u"年月の二十九日"_s);
    journal.write(u"メモ.TXT"_s, u"題"_s);
    journal.write(u"2000年11月.TXT"_s, u"月の題"_s);
    // Three names that begin with a full date and go on after it. They must not become entries,
    // while メモ and 2000年11月, which hold no full date, are kept as titles.
    journal.write(u"2000年11月20日.sync-conflict-20001121-093000-ABCDEFG.TXT"_s, u"同期の競合"_s);
    journal.write(u"2000年11月20日 (Taro's conflicted copy 2000-11-21).TXT"_s, u"別の機械の版"_s);
    journal.write(u"2000年11月20日 (ディスク上の版 2000-11-21 09.30.00).TXT"_s, u"取っておいた版"_s);
    // Opening a pipe for reading waits for a writer, and none comes here, so a sweep that went by
    // the name alone would hang. mkfifo() takes bytes, hence encodeName().
    QCOMPARE(::mkfifo(QFile::encodeName(journal.path(u"2000年11月30日.TXT"_s)).constData(), 0600), 0);
}

void TestJournalSweep::places_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("path"); // empty: no entry

    QTest::newRow("journal folder") << u"2000年11月20日"_s << u"2000年11月20日.TXT"_s;
    QTest::newRow("month folder") << u"2000年11月21日"_s << u"11月/2000年11月21日.TXT"_s;
    QTest::newRow("year and month folders") << u"2000年11月22日"_s << u"2000年/11月/2000年11月22日.TXT"_s;
    QTest::newRow("another month's folder") << u"2000年11月23日"_s << QString();
    QTest::newRow("another year's folder") << u"2000年11月24日"_s << QString();
    QTest::newRow("no date in a month folder") << u"メモ"_s << u"メモ.TXT"_s;
    QTest::newRow("lower-case suffix") << u"2000年11月25日"_s << QString();
    QTest::newRow("a folder name no program writes") << u"2000年11月26日"_s << QString();
    QTest::newRow("a folder with an entry's name") << u"2000年11月27日"_s << QString();
    QTest::newRow("journal folder before month folder") << u"2000年11月28日"_s << u"2000年11月28日.TXT"_s;
    QTest::newRow("month folder before year folder") << u"2000年11月29日"_s << u"11月/2000年11月29日.TXT"_s;
    QTest::newRow("a pipe is no entry") << u"2000年11月30日"_s << QString();
    QTest::newRow("title that is no date") << u"2000年11月"_s << u"2000年11月.TXT"_s;
    QTest::newRow("a sync tool's conflict copy")
        << u"2000年11月20日.sync-conflict-20001121-093000-ABCDEFG"_s << QString();
    QTest::newRow("another sync tool's conflict copy")
        << u"2000年11月20日 (Taro's conflicted copy 2000-11-21)"_s << QString();
    QTest::newRow("a version kept beside an entry")
        << u"2000年11月20日 (ディスク上の版 2000-11-21 09.30.00)"_s << QString();
}

void TestJournalSweep::places()
{
    QFETCH(QString, title);
    QFETCH(QString, path);
    SearchJournal journal;
    placesJournal(journal);
    journal.sweep();
    const auto found = journal.store().snapshot()->find(Cp932::encode(title).value());
    QCOMPARE(found ? found->entry->path() : QString(), path);
    if (found) {
        // The text searched is the text of that file.
        QFile file(journal.path(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(Snippet::firstLine(*found->chunk, *found->entry), Cp932::decode(file.readAll()));
    }
}

void TestJournalSweep::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("snippet"); // around the first 散歩, which is marked
    QTest::addColumn<QString>("firstLine"); // as the earlier years of this day show it

    // 散歩 stands twice and the lines are parted by CR LF: the snippets below show the pair as one
    // full-width space, and the first line stops before it.
    const QString text = u"雨のち晴れ。ｶﾞｰﾃﾞﾝを散歩した。\r\n二行目も散歩。"_s;
    QTest::newRow("code page 932") << Cp932::encode(text).value() << u"雨のち晴れ。ｶﾞｰﾃﾞﾝを散歩した。　二行目も散歩。"_s
                                   << u"雨のち晴れ。ｶﾞｰﾃﾞﾝを散歩した。"_s;
    // Another editor's files: the entry window reads them as UTF-8, and so
    // must the search, or a Japanese word is never found in them.
    QTest::newRow("UTF-8") << text.toUtf8() << u"雨のち晴れ。ｶﾞｰﾃﾞﾝを散歩した。　二行目も散歩。"_s
                           << u"雨のち晴れ。ｶﾞｰﾃﾞﾝを散歩した。"_s;
    QTest::newRow("UTF-8 with a byte order mark")
        << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << u"雨のち晴れ。ｶﾞｰﾃﾞﾝを散歩した。　二行目も散歩。"_s
        << u"雨のち晴れ。ｶﾞｰﾃﾞﾝを散歩した。"_s;
    QTest::newRow("UTF-8, line feeds only")
        << u"一行目。\n夕方に散歩。\n"_s.toUtf8() << u"一行目。　夕方に散歩。　"_s << u"一行目。"_s;
    // 𠮷 and 🐕 take two UTF-16 units each, so 散歩 begins at 10 in the snippet and not at 8; a mark
    // counted in characters would cut out the wrong text.
    QTest::newRow("UTF-8 with characters code page 932 lacks")
        << u"𠮷野家の前を🐕と散歩。"_s.toUtf8() << u"𠮷野家の前を🐕と散歩。"_s << u"𠮷野家の前を🐕と散歩。"_s;
}

void TestJournalSweep::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, snippet);
    QFETCH(QString, firstLine);
    SearchJournal journal;
    journal.writeBytes(u"11月/1999年11月20日.TXT"_s, bytes);
    journal.sweep();
    QCOMPARE(journal.find(u"散歩"_s), QStringList{u"1999年11月20日"_s});

    // A hit holds indexes into the chunks of the snapshot searched, so chunk and entry are looked
    // up in this same snapshot, which is kept here while the references into it are in use.
    const auto snapshot = journal.store().snapshot();
    const auto hits = CorpusSearch::run(*snapshot, SearchQuery(u"散歩"_s, false));
    QCOMPARE(hits->size(), size_t(1));
    const SearchHit &hit = hits->front();
    const CorpusChunk &chunk = *snapshot->chunks[hit.chunk];
    const Snippet shown = Snippet::around(chunk, chunk.entries[hit.entry], hit.first, hit.length);
    QCOMPARE(shown.text, snippet);
    QCOMPARE(shown.text.mid(shown.markStart, shown.markLength), u"散歩"_s);

    const auto earlier = OnThisDay::find(*snapshot, QDate(2000, 11, 20));
    QCOMPARE(earlier.size(), size_t(1));
    QCOMPARE(Snippet::firstLine(*earlier.front().chunk, *earlier.front().entry), firstLine);
}

void TestJournalSweep::freshness_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("closed"); // made while the program was not running

    const std::pair<const char *, Change> changes[] = {
        {"changed", Change::Changed},
        {"added", Change::Added},
        {"removed", Change::Removed},
        {"replaced by rename with an older time", Change::ReplacedByRenameWithAnOlderTime},
        {"moved to a month folder", Change::MovedToAMonthFolder},
    };
    for (const bool closed : {false, true}) {
        const char *when = closed ? "while closed" : "while running";
        for (const auto &[name, change] : changes)
            QTest::addRow("%s %s", name, when) << change << closed;
    }
}

void TestJournalSweep::freshness()
{
    QFETCH(Change, change);
    QFETCH(bool, closed);
    SearchJournal journal;
    const QString day = u"2000年11月20日.TXT"_s;
    // Whole seconds, as a sync tool sets them: the same time can be set
    // again exactly.
    const QDateTime written(QDate(2000, 11, 20), QTime(21, 0));
    journal.write(day, u"朝は雨"_s);
    journal.setModified(day, written);
    journal.write(u"2000年11月19日.TXT"_s, u"前の日も雨"_s);
    QCOMPARE(journal.sweep().read, 2);
    // The entry of the 19th is not touched by any change below, so it has to stay in the answer
    // for 雨 throughout.
    QCOMPARE(journal.find(u"雨"_s), (QStringList{u"2000年11月20日"_s, u"2000年11月19日"_s}));

    if (closed)
        journal.close();
    QStringList snow;
    QStringList rain{u"2000年11月20日"_s, u"2000年11月19日"_s};
    switch (change) {
    case Change::Changed:
        // Same size, and the old time put back as a sync tool would.
        journal.write(day, u"朝は雪"_s);
        // Size and modification time are now as they were, so the sweep has to go by something
        // more than these two to read the file again.
        journal.setModified(day, written);
        snow = {u"2000年11月20日"_s};
        rain = {u"2000年11月19日"_s};
        break;
    case Change::Added:
        // The year and month folders are new as well: the first sweep saw entries in the journal
        // folder alone.
        journal.write(u"2000年/11月/2000年11月21日.TXT"_s, u"雪"_s);
        snow = {u"2000年11月21日"_s};
        break;
    case Change::Removed:
        QVERIFY(QFile::remove(journal.path(day)));
        rain = {u"2000年11月19日"_s};
        break;
    case Change::ReplacedByRenameWithAnOlderTime:
        journal.write(u"new.tmp"_s, u"朝は雪"_s);
        // Three years back, so a test for a time later than the known one would miss the new file.
        journal.setModified(u"new.tmp"_s, written.addYears(-3));
        // QFile::rename() does not replace an existing file; the system's rename() does, in one
        // step.
        QVERIFY(::rename(QFile::encodeName(journal.path(u"new.tmp"_s)).constData(),
                         QFile::encodeName(journal.path(day)).constData())
                == 0);
        snow = {u"2000年11月20日"_s};
        rain = {u"2000年11月19日"_s};
        break;
    case Change::MovedToAMonthFolder:
        // Other text under the same title in a new place. The title is still in the journal, so
        // the sweep counts one file read and no entry removed.
        journal.write(u"11月/"_s + day, u"朝は雪"_s);
        QVERIFY(QFile::remove(journal.path(day)));
        snow = {u"2000年11月20日"_s};
        rain = {u"2000年11月19日"_s};
        break;
    default:
        QFAIL("a change this test does not know");
    }
    if (closed)
        journal.open();
    const JournalSweep::Outcome outcome = journal.sweep();
    QCOMPARE(journal.find(u"雪"_s), snow);
    QCOMPARE(journal.find(u"雨"_s), rain);
    // Only what changed was read.
    QCOMPARE(outcome.read, change == Change::Removed ? 0 : 1);
    QCOMPARE(outcome.removed, change == Change::Removed ? 1 : 0);
}

void TestJournalSweep::unchangedIsNotRead()
{
    SearchJournal journal;
    journal.write(u"2000年11月20日.TXT"_s, u"雨"_s);
    journal.write(u"11月/2000年11月21日.TXT"_s, u"雨"_s);
    QCOMPARE(journal.sweep().read, 2);
    QCOMPARE(journal.sweep().read, 0);
    journal.close();
    journal.open();
    const JournalSweep::Outcome outcome = journal.sweep();
    // The sweep after open() also reads nothing, so what is known of the files has outlived
    // close(). Finding both entries afterwards shows that the zero does not come from a store that
    // is empty.
    QCOMPARE(outcome.read, 0);
    QCOMPARE(outcome.removed, 0);
    QCOMPARE(journal.find(u"雨"_s).size(), 2);
}

QTEST_GUILESS_MAIN(TestJournalSweep)
#include "tst_journalsweep.moc"
