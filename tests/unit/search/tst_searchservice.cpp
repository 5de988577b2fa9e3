/*
 * Runs SearchService on a real journal folder on disk and checks what a search finds after the
 * folder changes in different ways. startAndWait() lets the first sweep finish; then a test saves
 * through takeSaved(), calls recheck(), or alters files and waits for the service to notice.
 * titles() searches the service's current snapshot, so the checks see what a search at that moment
 * would find. The progress counts tell whether the cache spared the sweep from reading files.
 */
#include "tests/unit/search/SearchJournal.h"

#include "search/SearchService.h"

#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// What happens in the journal folder while the service runs.
enum class Change { Added, Renamed, Removed, NewFolder, WrittenInPlace };

} // namespace

// The service as the window uses it: started after the window shows, kept
// fresh by the program's saves, by watching the folders and by looking
// again when asked.
class TestSearchService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUpReadsAndKeepsACache();
    void damagedCacheIsRebuilt();
    void savesAreSearchedAtOnce();
    void savesOutsideThePlacesAreIgnored();
    void changesWhileRunning_data();
    void changesWhileRunning();

private:
    static QStringList titles(const SearchService &service, const QString &typed)
    {
        QStringList out;
        const auto snap = service.snapshot();
        const auto hits = CorpusSearch::run(*snap, SearchQuery(typed, false));
        // Hits point into the snapshot by chunk and entry number, so the titles must come from the
        // same snapshot that was searched.
        for (const SearchHit &h : *hits)
            out.append(Cp932::decode(snap->chunks[h.chunk]->entries[h.entry].title));
        return out;
    }

    static void startAndWait(SearchService &service)
    {
        // The spy has to exist before start(), or a finish signal could go uncounted.
        QSignalSpy finished(&service, &SearchService::sweepFinished);
        service.start();
        QVERIFY(service.isSweeping());
        QVERIFY(finished.wait(20000));
        QVERIFY(!service.isSweeping());
    }
};

void TestSearchService::startUpReadsAndKeepsACache()
{
    SearchJournal journal;
    journal.write(u"2000年11月20日.TXT"_s, u"雨"_s);
    journal.write(u"11月/2000年11月21日.TXT"_s, u"雨"_s);
    {
        // The inner scope ends this service before its cache file is read and a second service
        // opens it.
        SearchService service(journal.path(), journal.cacheFile());
        QSignalSpy progress(&service, &SearchService::progress);
        startAndWait(service);
        QCOMPARE(titles(service, u"雨"_s), (QStringList{u"2000年11月21日"_s, u"2000年11月20日"_s}));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(1).toInt(), 2); // files read of those changed
        QVERIFY(service.watchedFolders().contains(journal.path(u"11月"_s)));
    }
    QVERIFY(SearchCacheFile::read(journal.cacheFile(), journal.path()));
    {
        // The next start reads nothing: the cache knows every file.
        SearchService service(journal.path(), journal.cacheFile());
        QSignalSpy progress(&service, &SearchService::progress);
        startAndWait(service);
        QCOMPARE(titles(service, u"雨"_s).size(), 2);
        QCOMPARE(progress.last().at(1).toInt(), 0);
    }
}

void TestSearchService::damagedCacheIsRebuilt()
{
    SearchJournal journal;
    journal.write(u"2000年11月20日.TXT"_s, u"雨"_s);
    journal.sweep();
    journal.close();
    {
        QFile f(journal.cacheFile());
        QVERIFY(f.open(QIODevice::ReadWrite));
        // ReadWrite does not cut the file off, so the four bytes replace others in the middle.
        QVERIFY(f.seek(f.size() / 2));
        QVERIFY(f.write("!!!!") == 4);
    }
    // Proves that the damage is noticed before the service starts; otherwise the rebuild below
    // would show nothing.
    QVERIFY(!SearchCacheFile::read(journal.cacheFile(), journal.path()));
    SearchService service(journal.path(), journal.cacheFile());
    QSignalSpy progress(&service, &SearchService::progress);
    startAndWait(service);
    QCOMPARE(titles(service, u"雨"_s), QStringList{u"2000年11月20日"_s});
    // The one file is read again; with a whole cache the count would be 0, as in
    // startUpReadsAndKeepsACache().
    QCOMPARE(progress.last().at(1).toInt(), 1);
    QVERIFY(SearchCacheFile::read(journal.cacheFile(), journal.path()));
}

void TestSearchService::savesAreSearchedAtOnce()
{
    SearchJournal journal;
    journal.write(u"11月/2000年11月20日.TXT"_s, u"雨"_s);
    SearchService service(journal.path(), journal.cacheFile());
    startAndWait(service);
    QSignalSpy changed(&service, &SearchService::corpusChanged);
    // The program writes the file, then tells the service.
    const QByteArray bytes = Cp932::encode(u"雪"_s).value();
    journal.writeBytes(u"11月/2000年11月20日.TXT"_s, bytes);
    service.takeSaved(u"11月/2000年11月20日.TXT"_s, bytes);
    // No waiting here: the search must know the new text by the time takeSaved() returns.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(titles(service, u"雪"_s), QStringList{u"2000年11月20日"_s});
    QCOMPARE(titles(service, u"雨"_s), QStringList{});
    // A new entry saved into a folder: known at once too.
    const QByteArray more = Cp932::encode(u"霧"_s).value();
    journal.writeBytes(u"2000年/11月/2000年11月21日.TXT"_s, more);
    service.takeSaved(u"2000年/11月/2000年11月21日.TXT"_s, more);
    QCOMPARE(titles(service, u"霧"_s), QStringList{u"2000年11月21日"_s});
    // The sweep after it finds the same file and reads nothing.
    QSignalSpy finished(&service, &SearchService::sweepFinished);
    service.recheck();
    QVERIFY(finished.wait(20000));
    // Exactly one title: the sweep must not add the saved entry a second time.
    QCOMPARE(titles(service, u"霧"_s), QStringList{u"2000年11月21日"_s});
}

void TestSearchService::savesOutsideThePlacesAreIgnored()
{
    SearchJournal journal;
    journal.write(u"2000年11月20日.TXT"_s, u"雨"_s);
    // The same entry name in two places: the file directly in the journal folder is the one
    // searched.
    journal.write(u"11月/2000年11月20日.TXT"_s, u"月のフォルダ"_s);
    SearchService service(journal.path(), journal.cacheFile());
    startAndWait(service);
    QSignalSpy changed(&service, &SearchService::corpusChanged);
    // Opening the entry reads the journal folder's file, not this one.
    service.takeSaved(u"11月/2000年11月20日.TXT"_s, Cp932::encode(u"雪"_s).value());
    // Not an entry's place at all.
    service.takeSaved(u"12月/2000年11月20日.TXT"_s, Cp932::encode(u"雪"_s).value());
    service.takeSaved(u"../2000年11月20日.TXT"_s, Cp932::encode(u"雪"_s).value());
    // No signal for the three saves, and 雨 is still found, so 雪 has not replaced the entry's text.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(titles(service, u"雨"_s), QStringList{u"2000年11月20日"_s});
}

void TestSearchService::changesWhileRunning_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("asked"); // the window asks to look again (it became active)

    QTest::newRow("file added to a watched folder") << Change::Added << false;
    QTest::newRow("file replaced by rename") << Change::Renamed << false;
    QTest::newRow("file removed") << Change::Removed << false;
    QTest::newRow("new month folder") << Change::NewFolder << false;
    // Writing in place changes no name in the folder, so comparing the folder's list of names
    // would miss it; here the service must notice without being asked.
    QTest::newRow("file written in place") << Change::WrittenInPlace << false;
    QTest::newRow("file written in place, then the window is active") << Change::WrittenInPlace << true;
}

void TestSearchService::changesWhileRunning()
{
    QFETCH(Change, change);
    QFETCH(bool, asked);
    SearchJournal journal;
    journal.write(u"2000年11月20日.TXT"_s, u"雨"_s);
    journal.write(u"2000年/11月/2000年11月21日.TXT"_s, u"雨"_s);
    SearchService service(journal.path(), journal.cacheFile());
    startAndWait(service);

    // What 雪 and 雨 should find once the change is known. They start as nothing and both entries,
    // and each case alters only what differs.
    QStringList snow;
    QStringList rain{u"2000年11月21日"_s, u"2000年11月20日"_s};
    switch (change) {
    case Change::Added:
        journal.write(u"2000年/11月/2000年11月22日.TXT"_s, u"雪"_s);
        snow = {u"2000年11月22日"_s};
        break;
    case Change::Renamed:
        journal.write(u"x.tmp"_s, u"雪"_s);
        // rename() puts the new file in the old one's place in one step; QFile::rename() would
        // refuse, because the target exists.
        QCOMPARE(::rename(QFile::encodeName(journal.path(u"x.tmp"_s)).constData(),
                          QFile::encodeName(journal.path(u"2000年/11月/2000年11月21日.TXT"_s)).constData()),
                 0);
        snow = {u"2000年11月21日"_s};
        rain = {u"2000年11月20日"_s};
        break;
    case Change::Removed:
        QVERIFY(QFile::remove(journal.path(u"2000年11月20日.TXT"_s)));
        rain = {u"2000年11月21日"_s};
        break;
    case Change::NewFolder:
        journal.write(u"12月/2000年12月1日.TXT"_s, u"雪"_s);
        snow = {u"2000年12月1日"_s};
        break;
    case Change::WrittenInPlace: {
        QFile f(journal.path(u"2000年11月20日.TXT"_s));
        QVERIFY(f.open(QIODevice::ReadWrite));
        // 雨 and 雪 both take two bytes in CP932, so the new text covers the old one and the length
        // does not give the change away.
        QCOMPARE(f.write(Cp932::encode(u"雪"_s).value()), 2);
        f.close();
        snow = {u"2000年11月20日"_s};
        rain = {u"2000年11月21日"_s};
        break;
    }
    default:
        // A new Change without a case here fails instead of passing unchecked.
        QFAIL("a change this test does not know");
    }
    if (asked)
        service.recheck();
    // For Removed this passes at once, since 雪 is expected nowhere, and the next line does the
    // waiting. Both poll while events run, so that signals from watching get through.
    QTRY_COMPARE_WITH_TIMEOUT(titles(service, u"雪"_s), snow, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(titles(service, u"雨"_s), rain, 10000);
    if (change == Change::NewFolder) {
        // The new folder is watched from now on.
        QTRY_VERIFY_WITH_TIMEOUT(service.watchedFolders().contains(journal.path(u"12月"_s)), 10000);
        // Written only after the folder is on the watch list, so that the new file tests the watch
        // and not the sweep that discovered the folder.
        journal.write(u"12月/2000年12月2日.TXT"_s, u"雪"_s);
        QTRY_COMPARE_WITH_TIMEOUT(titles(service, u"雪"_s), (QStringList{u"2000年12月2日"_s, u"2000年12月1日"_s}),
                                  10000);
    }
}

QTEST_GUILESS_MAIN(TestSearchService)
#include "tst_searchservice.moc"
