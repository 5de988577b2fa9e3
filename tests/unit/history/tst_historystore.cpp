/*
 * Runs HistoryStore against real SQLite files in a temporary journal folder. Versions go in
 * through add() and markGone() with times the test chooses, and come back through versions(),
 * newest() and bytes(), often from a second store opened on the same file, so that what is checked
 * is what reached the disk. The tests cover sharing of equal contents, deletions, pruning, the
 * learned dictionary, transactions seen from another connection, and files that cannot be used or
 * written.
 */
#include "history/HistoryStore.h"
#include "platform/AppError.h"
#include "platform/Cp932.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/JournalFolder.h"
#include "tests/support/SeededRandom.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

using Who = HistoryVersion::Who;

// A fixed time in UTC, so that times compare equal after a round trip through the store in any
// time zone.
const QDateTime Start = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);

// The part before the number is 6 bytes, four digits and the two bytes of 年.
// keepsEachContentOnce() cuts it off by that length.
QByteArray title(int day)
{
    return QByteArray("2026\x94\x4e") + QByteArray::number(day); // 2026年<day>
}

QString storeIn(const JournalFolder &journal)
{
    return HistoryStore::pathFor(journal.root());
}

// A day's entry of diary prose as the journal keeps it: code page 932,
// CR LF, words that recur from day to day.
QByteArray diary(int day)
{
    static const QStringList words{u"今日は"_s,         u"朝から"_s,         u"雨が降って"_s, u"散歩に出かけた。"_s,
                                   u"夕方、"_s,         u"友だちと"_s,       u"駅前で"_s,     u"コーヒーを飲んだ。"_s,
                                   u"仕事は"_s,         u"思ったより早く"_s, u"終わった。"_s, u"明日は"_s,
                                   u"晴れるらしい。"_s, u"本を"_s,           u"読んだ。"_s,   u"Meeting at 10:00, "_s,
                                   u"夜は"_s,           u"早く寝る。"_s};
    // Seeded with the day, so diary(5) gives the same bytes at each call and the tests can compare
    // with a fresh call instead of keeping the texts.
    SeededRandom random{quint32(day)};
    QString text = u"2026年12月%1日\r\n"_s.arg(day);
    // Between 200 and 799 characters are aimed at; the last word may run past that.
    const int length = 200 + int(random.bounded(600));
    while (text.size() < length) {
        text += words[qsizetype(random.bounded(quint32(words.size())))];
        if (random.bounded(8) == 0)
            text += u"\r\n"_s;
    }
    // Any word added to the list must exist in code page 932, or there is no value to take here.
    return Cp932::encode(text).value();
}

} // namespace

// The store: each content once, versions newest first, deleted entries,
// what the retention rule lets go, and a store that cannot be used.
class TestHistoryStore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void learnsADictionaryFromTheEntries();
    void dictionaryOfARolledBackCommitIsForgotten();
    void keepsEachContentOnce_data();
    void keepsEachContentOnce();
    void bytesComeBackUnchanged_data();
    void bytesComeBackUnchanged();
    void ownSaveTakesOverTheSweepsReading();
    void deletedEntries();
    void pruneLetsGoOfOldVersionsAndTheirContents();
    void damagedStoreIsRefused_data();
    void damagedStoreIsRefused();
    void readerDoesNotWaitForTheWriter();
    void fullDiskKeepsWhatWasCommitted();
};

void TestHistoryStore::keepsEachContentOnce_data()
{
    // Each step "<entry>:<text>" adds a version seen one minute after the
    // step before; "<entry>:-" says its file is gone.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("versions"); // per entry, newest first: texts, "-" for gone
    QTest::addColumn<int>("contents");

    QTest::newRow("the same bytes twice are one version") << QStringList{u"1:a"_s, u"1:a"_s} << u"1:a"_s << 1;
    // Three versions, but the first and the last share one content, so 2 are stored.
    QTest::newRow("back to an earlier text is a version, not a content")
        << QStringList{u"1:a"_s, u"1:b"_s, u"1:a"_s} << u"1:a,b,a"_s << 2;
    QTest::newRow("two entries with the same text share it") << QStringList{u"1:a"_s, u"2:a"_s} << u"1:a 2:a"_s << 1;
    QTest::newRow("gone, and gone again, is one deletion")
        << QStringList{u"1:a"_s, u"1:-"_s, u"1:-"_s} << u"1:-,a"_s << 1;
    QTest::newRow("the same text back after a deletion is a version")
        << QStringList{u"1:a"_s, u"1:-"_s, u"1:a"_s} << u"1:a,-,a"_s << 1;
    QTest::newRow("an entry never seen cannot go") << QStringList{u"1:-"_s} << QString() << 0;
    // The empty text counts as a content of its own. Newest first it comes last, which is why the
    // expected string ends in a comma.
    QTest::newRow("an empty file is a version") << QStringList{u"1:"_s, u"1:a"_s} << u"1:a,"_s << 2;
}

void TestHistoryStore::keepsEachContentOnce()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, versions);
    QFETCH(int, contents);
    JournalFolder journal;
    HistoryStore store;
    QVERIFY(store.open(storeIn(journal), HistoryStore::Mode::ReadWrite));
    QDateTime time = Start;
    for (const QString &step : std::as_const(steps)) {
        // The step "1:a" splits at its first colon into entry 1 and text a. "1:" gives an empty
        // text, which is added and not taken for a deletion.
        const QByteArray entry = title(step.section(u':', 0, 0).toInt());
        const QString text = step.section(u':', 1);
        time = time.addSecs(60);
        if (text == u"-"_s)
            store.markGone(entry, "x.TXT", time);
        else
            store.add(entry, "x.TXT", text.toUtf8(), Who::Outside, time);
    }
    QStringList got;
    QList<QByteArray> titles = store.titles();
    // The order in which titles() lists entries is not part of the test, so it is evened out
    // before comparing.
    std::sort(titles.begin(), titles.end());
    for (const QByteArray &t : std::as_const(titles)) {
        QStringList texts;
        // A deletion is shown by its writer alone, and its bytes are not asked for.
        for (const HistoryVersion &v : store.versions(t))
            texts.append(v.who == Who::Deleted ? u"-"_s : QString::fromUtf8(*store.bytes(v.id)));
        got.append(QString::fromLatin1(t.mid(6)) + u':' + texts.join(u','));
    }
    QCOMPARE(got.join(u' '), versions);
    QCOMPARE(store.size().contents, contents);
}

void TestHistoryStore::bytesComeBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("code page 932 with CR LF") << QByteArray("\x93\xfa\x8b\x4c\r\n\x82\xa0\r\n");
    // The length is needed because the first byte is a NUL, at which the constructor would
    // otherwise stop and leave an empty array.
    QTest::newRow("bytes no text uses") << QByteArray("\x00\xff\x80\xa0\xfd\r\r\n", 8);
    QTest::newRow("a megabyte that does not compress") << SeededRandom(7).bytes(1 << 20);
}

void TestHistoryStore::bytesComeBackUnchanged()
{
    QFETCH(QByteArray, bytes);
    JournalFolder journal;
    {
        // The writer is closed before the reader opens, so the bytes can only come from the file.
        HistoryStore store;
        QVERIFY(store.open(storeIn(journal), HistoryStore::Mode::ReadWrite));
        QVERIFY(store.add(title(1), "a.TXT", bytes, Who::Saved, Start));
    }
    HistoryStore reader;
    QVERIFY(reader.open(storeIn(journal), HistoryStore::Mode::ReadOnly));
    const std::optional<HistoryVersion> v = reader.newest(title(1));
    QVERIFY(v);
    // The size is that of the bytes handed in, not of their packed form.
    QCOMPARE(v->size, bytes.size());
    QCOMPARE(v->who, Who::Saved);
    QCOMPARE(v->path, QByteArray("a.TXT"));
    QCOMPARE(v->time, Start);
    QCOMPARE(*reader.bytes(v->id), bytes);
}

// add() returns false when it makes no new version, but it may still change who wrote the newest
// one. Here the same bytes reported as Saved one second after Outside take the version over, while
// 540 seconds after (600 less 60) they do not. Where the limit lies between the two is left open.
void TestHistoryStore::ownSaveTakesOverTheSweepsReading()
{
    JournalFolder journal;
    HistoryStore store;
    QVERIFY(store.open(storeIn(journal), HistoryStore::Mode::ReadWrite));
    store.add(title(1), "a.TXT", "a", Who::Outside, Start);
    // The sweep read the file between the save and the save's own word.
    QVERIFY(!store.add(title(1), "a.TXT", "a", Who::Saved, Start.addSecs(1)));
    QCOMPARE(store.newest(title(1))->who, Who::Saved);
    // Long after, the same bytes saved again are no news about the writer.
    store.add(title(1), "a.TXT", "b", Who::Outside, Start.addSecs(60));
    QVERIFY(!store.add(title(1), "a.TXT", "b", Who::Saved, Start.addSecs(600)));
    QCOMPARE(store.newest(title(1))->who, Who::Outside);
}

// Entry 1 is never deleted, entry 2 is deleted and stays so, and entry 3 comes back after its
// deletion. Only entry 2 may be listed.
void TestHistoryStore::deletedEntries()
{
    JournalFolder journal;
    HistoryStore store;
    QVERIFY(store.open(storeIn(journal), HistoryStore::Mode::ReadWrite));
    store.add(title(1), "1.TXT", "one", Who::Saved, Start);
    store.add(title(2), "2.TXT", "two", Who::Saved, Start);
    store.add(title(3), "3.TXT", "three", Who::Saved, Start);
    store.add(title(2), "2.TXT", "two, later", Who::Outside, Start.addSecs(60));
    // No path is given here, so the 2.TXT expected below has to be taken over from the entry's
    // earlier versions.
    QVERIFY(store.markGone(title(2), {}, Start.addSecs(120)));
    QVERIFY(store.markGone(title(3), "3.TXT", Start.addSecs(180)));
    store.add(title(3), "3.TXT", "three again", Who::Restored, Start.addSecs(240));

    const QList<HistoryVersion> gone = store.deletedEntries();
    QCOMPARE(gone.size(), 1);
    QCOMPARE(gone[0].title, title(2));
    QCOMPARE(gone[0].path, QByteArray("2.TXT"));
    // The id that is listed leads to the last text before the deletion, not to the first one and
    // not to nothing.
    QCOMPARE(*store.bytes(gone[0].id), QByteArray("two, later"));
}

void TestHistoryStore::pruneLetsGoOfOldVersionsAndTheirContents()
{
    JournalFolder journal;
    HistoryStore store;
    QVERIFY(store.open(storeIn(journal), HistoryStore::Mode::ReadWrite));
    const QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);
    // Two versions on one day two months ago, then one today.
    store.add(title(1), "1.TXT", "morning", Who::Saved, now.addDays(-60).addSecs(-3600));
    // 60 days before now is 2026-10-18, past the 30 days in which every version stays but within
    // the year. Of that day only the newest stays, so "morning" goes and prune() returns 1.
    store.add(title(1), "1.TXT", "evening", Who::Saved, now.addDays(-60));
    store.add(title(1), "1.TXT", "today", Who::Saved, now);
    QCOMPARE(store.prune(now), 1);

    QStringList left;
    for (const HistoryVersion &v : store.versions(title(1)))
        left.append(QString::fromUtf8(*store.bytes(v.id)));
    QCOMPARE(left, (QStringList{u"today"_s, u"evening"_s}));
    // "morning" was used by the pruned version alone, so its content goes with it: 3 become 2.
    QCOMPARE(store.size().contents, 2);
    // Pruning again at the same time finds nothing more to remove.
    QCOMPARE(store.prune(now), 0);
}

void TestHistoryStore::damagedStoreIsRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readOnly");
    // 200 lines of 29 bytes make 5800, well over the 100 bytes of an SQLite header, so the file is
    // refused for what it holds and not for being short.
    QTest::newRow("not a database, to write") << QByteArray("journal text, not a database\n").repeated(200) << false;
    QTest::newRow("not a database, to read") << QByteArray("journal text, not a database\n").repeated(200) << true;
    // SQLite takes an empty file as an empty database: one without our
    // tables is no history either.
    QTest::newRow("an empty file, to read") << QByteArray() << true;
}

void TestHistoryStore::damagedStoreIsRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readOnly);
    JournalFolder journal;
    const QString file = storeIn(journal);
    {
        // Opening a proper store first makes the folder and the file that are then overwritten.
        HistoryStore made;
        QVERIFY(made.open(file, HistoryStore::Mode::ReadWrite));
    }
    // A write-ahead log left from the proper store belongs to a database that is no longer there.
    // Without it, only the content under test decides.
    QFile::remove(file + u"-wal"_s);
    QFile::remove(file + u"-shm"_s);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    HistoryStore store;
    // The refusal has to be an AppError that names the file. An open() that merely returned, with
    // true or false, reaches QFAIL.
    try {
        store.open(file, readOnly ? HistoryStore::Mode::ReadOnly : HistoryStore::Mode::ReadWrite);
        QFAIL("a store that is no history was opened");
    } catch (const AppError &error) {
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(file)), qPrintable(error.message()));
    }
    QVERIFY(!store.isOpen());
}

void TestHistoryStore::readerDoesNotWaitForTheWriter()
{
    JournalFolder journal;
    HistoryStore writer;
    QVERIFY(writer.open(storeIn(journal), HistoryStore::Mode::ReadWrite));
    writer.add(title(1), "1.TXT", "committed", Who::Saved, Start);
    // From here to commit() the writer holds an open transaction, and what it adds is not yet
    // visible to other connections.
    writer.begin();
    writer.add(title(1), "1.TXT", "not yet", Who::Saved, Start.addSecs(60));

    HistoryStore reader;
    // Opening falls inside the writer's transaction on purpose: neither this nor the reads below
    // may wait for it or fail because of it.
    QVERIFY(reader.open(storeIn(journal), HistoryStore::Mode::ReadOnly));
    const QList<HistoryVersion> seen = reader.versions(title(1));
    QCOMPARE(seen.size(), 1);
    QCOMPARE(*reader.bytes(seen[0].id), QByteArray("committed"));
    writer.commit();
    // The same reader sees the second version without being opened again, so it must not hold on
    // to the state it read first.
    QCOMPARE(reader.versions(title(1)).size(), 2);
}

void TestHistoryStore::fullDiskKeepsWhatWasCommitted()
{
    JournalFolder journal;
    const QString file = storeIn(journal);
    {
        HistoryStore store;
        QVERIFY(store.open(file, HistoryStore::Mode::ReadWrite));
        store.add(title(1), "1.TXT", "kept", Who::Saved, Start);
    }
    // 4 MiB of random bytes cannot be packed small enough to slip under the limit set below.
    const QByteArray big = SeededRandom(3).bytes(4 << 20);
    // The limit is the size of the file as it stands plus 64 KiB, far less than the new content
    // needs. The function given returns 0 when the store throws an AppError and 1 when the write
    // goes through; an empty status fails the comparison as well.
    const std::optional<int> status = runWithFileSizeLimit(QFileInfo(file).size() + 64 * 1024, [&] {
        HistoryStore store;
        try {
            store.open(file, HistoryStore::Mode::ReadWrite);
            store.add(title(1), "1.TXT", big, Who::Saved, Start.addSecs(60));
        } catch (const AppError &) {
            return 0;
        }
        return 1;
    });
    QCOMPARE(status, std::optional<int>(0));

    HistoryStore reader;
    // Opened for writing because the same store has to take the big content afterwards.
    QVERIFY(reader.open(file, HistoryStore::Mode::ReadWrite));
    const QList<HistoryVersion> versions = reader.versions(title(1));
    QCOMPARE(versions.size(), 1);
    QCOMPARE(*reader.bytes(versions[0].id), QByteArray("kept"));
    // Room again: the next version goes in.
    QVERIFY(reader.add(title(1), "1.TXT", big, Who::Saved, Start.addSecs(120)));
    QCOMPARE(*reader.bytes(reader.newest(title(1))->id), big);
}

void TestHistoryStore::learnsADictionaryFromTheEntries()
{
    JournalFolder journal;
    HistoryStore store;
    QVERIFY(store.open(storeIn(journal), HistoryStore::Mode::ReadWrite));
    // One entry is there before the early reader opens, so that it has a history to open at all.
    QVERIFY(store.add(title(0), "0.TXT", diary(0), Who::Found, Start));
    // Opened before there was a dictionary to load.
    HistoryStore early;
    QVERIFY(early.open(storeIn(journal), HistoryStore::Mode::ReadOnly));
    // Brings the store to 300 entries; the size taken after them is what the dictionary has to
    // beat.
    for (int day = 1; day < 300; ++day)
        QVERIFY(store.add(title(day), "x.TXT", diary(day), Who::Found, Start));
    const qint64 plain = store.size().stored;
    // The next new content finds enough to learn from, and the contents it
    // learned from are packed again with it.
    for (int day = 300; day < 320; ++day)
        QVERIFY(store.add(title(day), "x.TXT", diary(day), Who::Found, Start));
    // 20 more entries and still fewer bytes: that can only come about if the older contents were
    // packed again too.
    QCOMPARE_LT(store.size().stored, plain);

    HistoryStore late;
    QVERIFY(late.open(storeIn(journal), HistoryStore::Mode::ReadOnly));
    // Three ways to come by the dictionary: the store that learned it, a reader opened before it
    // existed, which must fetch it when a content needs it, and a reader opened afterwards. Each
    // must give back all 320 entries, whichever way they are packed.
    for (const HistoryStore *reader : {&store, &early, &late}) {
        for (int day = 0; day < 320; ++day) {
            const std::optional<HistoryVersion> v = reader->newest(title(day));
            QVERIFY(v);
            QCOMPARE(reader->bytes(v->id), diary(day));
        }
    }
}

void TestHistoryStore::dictionaryOfARolledBackCommitIsForgotten()
{
    JournalFolder journal;
    HistoryStore store;
    QVERIFY(store.open(storeIn(journal), HistoryStore::Mode::ReadWrite));
    // The 320 entries are the same that make the store learn a dictionary in the test above, but
    // here everything lies in one transaction.
    store.begin();
    for (int day = 0; day < 320; ++day)
        store.add(title(day), "x.TXT", diary(day), Who::Found, Start);
    // This takes the dictionary out of the database together with the entries, so the store object
    // must drop the copy it holds in memory as well.
    store.rollback();
    // Packed with the dictionary that is gone, this would be lost.
    QVERIFY(store.add(title(1), "x.TXT", diary(1), Who::Saved, Start));
    // A second store knows only what is in the file, so it could not unpack a content that depends
    // on a dictionary never committed.
    HistoryStore reader;
    QVERIFY(reader.open(storeIn(journal), HistoryStore::Mode::ReadOnly));
    QCOMPARE(reader.bytes(reader.newest(title(1))->id), diary(1));
    // Only the entry added after the rollback is left, and none of the 320.
    QCOMPARE(reader.size().contents, 1);
}

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_historystore.moc"
