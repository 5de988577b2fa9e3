#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "tests/support/JournalFolder.h"

#include <QSignalSpy>
#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

using Who = HistoryVersion::Who;

// What keeps the writer from the store for a while.
enum class Block { FolderIsAFile, AnotherWriter };

QByteArray day(int d)
{
    return QByteArray("2000\x94\x4e"
                      "11\x8c\x8e")
           + QByteArray::number(d) + "\x93\xfa"; // 2000年11月<d>日
}

// The file is named in UTF-8, as the program names entry files.
QByteArray fileOf(int d)
{
    return u"2000年11月%1日.TXT"_s.arg(d).toUtf8();
}

// Who wrote each version of the entry, newest first, with its bytes.
QStringList historyOf(const QString &storeFile, const QByteArray &title)
{
    HistoryStore store;
    if (!store.open(storeFile, HistoryStore::Mode::ReadOnly))
        return {u"<no history>"_s};
    QStringList out;
    for (const HistoryVersion &v : store.versions(title))
        out.append(QString::fromLatin1(QMetaEnum::fromType<Who>().valueToKey(int(v.who))) + u' '
                   + QString::fromUtf8(*store.bytes(v.id)));
    return out;
}

} // namespace

// The writing thread: the first filling, who wrote what, and a store that
// cannot be written while the program goes on.
class TestHistoryRecorder final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fillsOnceThenRecordsWhatItIsTold();
    void failureIsSaidOnceAndNothingQueuedIsLost_data();
    void failureIsSaidOnceAndNothingQueuedIsLost();
};

void TestHistoryRecorder::fillsOnceThenRecordsWhatItIsTold()
{
    JournalFolder journal;
    journal.write(QFile::decodeName(fileOf(20)), "twenty");
    journal.write(QFile::decodeName(fileOf(21)), "twenty-one");
    const QString storeFile = HistoryStore::pathFor(journal.root());
    {
        HistoryRecorder recorder(journal.root());
        QSignalSpy filled(&recorder, &HistoryRecorder::filled);
        recorder.start();
        QVERIFY(filled.wait(10000));
        recorder.recordSeen(day(20), fileOf(20), "changed outside");
        recorder.record(day(20), fileOf(20), "saved here", Who::Saved);
        recorder.recordGone(day(21), fileOf(21));
        recorder.waitForWrites();
    }
    QCOMPARE(historyOf(storeFile, day(20)),
             (QStringList{u"Saved saved here"_s, u"Outside changed outside"_s, u"Found twenty"_s}));
    QCOMPARE(historyOf(storeFile, day(21)), (QStringList{u"Deleted twenty-one"_s, u"Found twenty-one"_s}));

    // A later run does not take the journal in again: a file that changed
    // meanwhile is the sweep's to report.
    journal.write(QFile::decodeName(fileOf(22)), "while closed");
    HistoryRecorder again(journal.root());
    QVERIFY(!again.isFilled());
    again.start();
    again.recordSeen(day(22), fileOf(22), "while closed");
    again.waitForWrites();
    QVERIFY(again.isFilled());
    QCOMPARE(historyOf(storeFile, day(22)), (QStringList{u"Outside while closed"_s}));
}

void TestHistoryRecorder::failureIsSaidOnceAndNothingQueuedIsLost_data()
{
    QTest::addColumn<Block>("block");
    QTest::newRow("a file where the store's folder should be") << Block::FolderIsAFile;
    // Another run on the journal (or a tool) holding the database longer
    // than the writer waits.
    QTest::newRow("another writer holds the store") << Block::AnotherWriter;
}

void TestHistoryRecorder::failureIsSaidOnceAndNothingQueuedIsLost()
{
    QFETCH(Block, block);
    JournalFolder journal;
    const QString folder = journal.path(u"../history-folder"_s);
    const QString storeFile = folder + u"/history.sqlite"_s;
    HistoryStore other;
    switch (block) {
    case Block::FolderIsAFile:
        journal.write(u"../history-folder"_s, "in the way");
        break;
    case Block::AnotherWriter:
        QVERIFY(other.open(storeFile, HistoryStore::Mode::ReadWrite));
        other.begin();
        break;
    }

    HistoryRecorder recorder(journal.root(), storeFile);
    QSignalSpy failed(&recorder, &HistoryRecorder::failed);
    recorder.start();
    recorder.record(day(20), fileOf(20), "first", Who::Saved);
    recorder.waitForWrites();
    recorder.record(day(20), fileOf(20), "second", Who::Saved);
    recorder.waitForWrites();
    QVERIFY(failed.wait(5000) || failed.size() == 1);
    QTest::qWait(50);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed[0][0].toString().contains(u"日記の保存には影響ありません"_s), qPrintable(failed[0][0].toString()));

    // Free again: the next version brings the waiting ones with it.
    switch (block) {
    case Block::FolderIsAFile:
        QVERIFY(QFile::remove(folder));
        break;
    case Block::AnotherWriter:
        other.commit();
        break;
    }
    recorder.record(day(20), fileOf(20), "third", Who::Saved);
    recorder.waitForWrites();
    QCOMPARE(historyOf(storeFile, day(20)), (QStringList{u"Saved third"_s, u"Saved second"_s, u"Saved first"_s}));
    QCOMPARE(failed.size(), 1);
}

QTEST_GUILESS_MAIN(TestHistoryRecorder)
#include "tst_historyrecorder.moc"
