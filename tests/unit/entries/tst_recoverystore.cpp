/*
 * Checks how unsaved text is kept outside the journal folder and offered again. RecoveryStore
 * writes, lists, discards and purges the copies; RecoveryCheck holds those of earlier runs against
 * the file on disk; RecoveryKeeper decides when the text being typed is written. Each test makes
 * its JournalFolder first, since the stores and the sample copies take their journal from the
 * current directory or from that folder.
 */
#include "entries/core/RecoveryCheck.h"
#include "entries/core/RecoveryKeeper.h"
#include "entries/core/RecoveryStore.h"
#include "platform/Cp932.h"
#include "tests/support/JournalFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

const QString Day = u"2000年11月20日.TXT"_s;

QByteArray dayTitle()
{
    return Cp932::encode(u"2000年11月20日"_s).value();
}

// Without a base the copy says that the entry had no file when editing began.
RecoveryCopy copyOf(const QString &text, std::optional<FileFingerprint> base = {})
{
    RecoveryCopy copy;
    copy.journal = QDir::currentPath();
    copy.title = dayTitle();
    copy.fileName = Day;
    copy.base = base;
    copy.written = QDateTime::currentDateTimeUtc();
    copy.text = text;
    return copy;
}

// A copy as an earlier run of the program left it: under a name of its own.
QString leaveFromEarlierRun(const RecoveryStore &store, const RecoveryCopy &copy, const QString &run = u"1-1"_s)
{
    QDir().mkpath(store.recoveryFolder());
    // The run in the name is what sets the file apart from this run's own copies. The entry is
    // known from the title inside the copy, as the name does not hold it.
    const QString path = store.recoveryFolder() + u"/earlier-"_s + run + u".qrc"_s;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(copy.toBytes());
    return path;
}

} // namespace

class TestRecoveryStore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writeListRemove();
    void eachJournalHasItsOwnFolder();
    void discardedCopiesStayAWeek();
    void offers_data();
    void offers();
    void keeperWritesAfterAPauseAndWhileTyping();
    void keeperReportsAFailedWriteOnce();
};

void TestRecoveryStore::writeListRemove()
{
    JournalFolder journal;
    const RecoveryStore store(QDir::currentPath());
    QVERIFY(store.folder().startsWith(journal.statePath()));
    QVERIFY(store.write(copyOf(u"一"_s)));
    QVERIFY(store.write(copyOf(u"二"_s))); // the same entry: replaced
    const QList<RecoveryStore::Stored> stored = store.list();
    QCOMPARE(stored.size(), 1);
    QVERIFY(stored[0].copy);
    QCOMPARE(stored[0].copy->text, u"二"_s);
    // The store put this run's mark into the name by itself; pending() relies on such a mark to
    // leave these copies out.
    QVERIFY(RecoveryStore::isThisRun(stored[0].path));

    // A damaged file is listed but holds no copy; it is not deleted.
    QFile damaged(store.recoveryFolder() + u"/damaged-1-1.qrc"_s);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // The first line is right and the rest is missing, so the file is known by its name but cannot
    // be read as a copy.
    damaged.write("Quillory recovery copy 1\ncut");
    damaged.close();
    QCOMPARE(store.list().size(), 2);

    QVERIFY(store.remove(dayTitle()));
    // The damaged file is what remains: removing by title leaves a file alone whose title cannot
    // be read.
    QCOMPARE(store.list().size(), 1);
    QVERIFY(!store.list()[0].copy);
    QVERIFY(store.remove(dayTitle())); // nothing left to remove is no failure
    // Nothing of it went into the journal folder.
    QCOMPARE(QDir(journal.path(u"."_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestRecoveryStore::eachJournalHasItsOwnFolder()
{
    JournalFolder journal;
    journal.mkdir(u"a"_s);
    journal.mkdir(u"b"_s);
    // A journal opened through a link must lead to the same copies as its real path, or unsaved
    // text would seem lost.
    QVERIFY(QFile::link(journal.path(u"a"_s), journal.path(u"link"_s)));
    const RecoveryStore a(journal.path(u"a"_s)), b(journal.path(u"b"_s)), link(journal.path(u"link"_s));
    QVERIFY(a.folder() != b.folder());
    QCOMPARE(link.folder(), a.folder());
}

void TestRecoveryStore::discardedCopiesStayAWeek()
{
    JournalFolder journal;
    const RecoveryStore store(QDir::currentPath());
    // A fixed time, so that the ages of 8 and 6 days do not hang on the clock. They lie on either
    // side of the week.
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0), QTimeZone::utc());
    const QString older = leaveFromEarlierRun(store, copyOf(u"older"_s), u"1-1"_s);
    const QString newer = leaveFromEarlierRun(store, copyOf(u"newer"_s), u"2-2"_s);
    QVERIFY(store.discard(older, now.addDays(-8)));
    QVERIFY(store.discard(newer, now.addDays(-6)));
    QVERIFY(!QFile::exists(older));
    QCOMPARE(store.list().size(), 0);
    // Discarding moves a copy out of the list and deletes nothing. Even the one 8 days old stays
    // until purgeDiscarded() is called.
    QCOMPARE(QDir(store.discardedFolder()).entryList(QDir::Files).size(), 2);
    store.purgeDiscarded(now);
    const QStringList left = QDir(store.discardedFolder()).entryList(QDir::Files);
    QCOMPARE(left.size(), 1);
    // The discarded file's name still begins with its old one, which tells the two apart.
    QVERIFY(left[0].startsWith(u"earlier-2-2"_s));
}

void TestRecoveryStore::offers_data()
{
    QTest::addColumn<QByteArray>("fileBefore"); // when editing began; "-" for none
    QTest::addColumn<QByteArray>("fileNow"); // "-" for none
    QTest::addColumn<QString>("copyText");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("changedSince");

    // The file has CR LF and the copy LF. They count as the same text, so there is nothing to
    // recover.
    QTest::newRow("file holds the copy's text") << "old"_ba
                                                << "new\r\nline"_ba << u"new\nline"_s << false << false;
    QTest::newRow("unsaved typing") << "old"_ba
                                    << "old"_ba << u"old and more"_s << true << false;
    QTest::newRow("new entry, never saved") << "-"_ba
                                            << "-"_ba << u"first words"_s << true << false;
    QTest::newRow("file changed since") << "old"_ba
                                        << "synced"_ba << u"old and more"_s << true << true;
    QTest::newRow("file appeared since") << "-"_ba
                                         << "synced"_ba << u"first words"_s << true << true;
    // A file that is gone differs from the base just as a rewritten one does, so it counts as
    // changed.
    QTest::newRow("file went since") << "old"_ba
                                     << "-"_ba << u"old and more"_s << true << true;
}

void TestRecoveryStore::offers()
{
    QFETCH(QByteArray, fileBefore);
    QFETCH(QByteArray, fileNow);
    QFETCH(QString, copyText);
    QFETCH(bool, offered);
    QFETCH(bool, changedSince);

    JournalFolder journal;
    const RecoveryStore store(QDir::currentPath());
    std::optional<FileFingerprint> base;
    if (fileBefore != "-")
        base = FileFingerprint::ofBytes(fileBefore);
    if (fileNow != "-")
        journal.write(Day, fileNow);
    const QString path = leaveFromEarlierRun(store, copyOf(copyText, base));
    // This run's own copies are never offered to it.
    QVERIFY(store.write(copyOf(u"typed in this run"_s)));

    const QList<RecoveryCheck::Offer> offers = RecoveryCheck::pending(store);
    QCOMPARE(offers.size(), offered ? 1 : 0);
    // pending() also clears up: a copy whose text the file already holds is deleted, while an
    // offered one stays until someone decides.
    QCOMPARE(QFile::exists(path), offered);
    if (!offered)
        return;
    QCOMPARE(offers[0].copyPath, path);
    QCOMPARE(offers[0].copy.text, copyText);
    QCOMPARE(offers[0].diskFile, Day);
    QCOMPARE(offers[0].diskBytes.has_value(), fileNow != "-");
    QCOMPARE(offers[0].diskChangedSince, changedSince);
}

void TestRecoveryStore::keeperWritesAfterAPauseAndWhileTyping()
{
    JournalFolder journal;
    const RecoveryStore store(QDir::currentPath());
    QString text;
    // The function reads text when a copy is made, not when changed() is called, so each step
    // below sets text first. Being declared earlier, text and store outlive the keeper.
    RecoveryKeeper keeper(
        store, [&] { return copyOf(text); }, nullptr, 100, 400);
    const auto copied = [&]() -> QString {
        const QList<RecoveryStore::Stored> stored = store.list();
        return stored.isEmpty() || !stored[0].copy ? QString() : stored[0].copy->text;
    };

    // A pause after typing writes the copy.
    text = u"a"_s;
    keeper.changed();
    QVERIFY(keeper.pending());
    // Nothing is written inside changed(). The macro runs the event loop until the keeper's timer
    // has done its work.
    QTRY_COMPARE_WITH_TIMEOUT(copied(), u"a"_s, 2000);
    QTRY_VERIFY(!keeper.pending());

    // Typing that never pauses is copied all the same, every so often.
    QElapsedTimer typing;
    typing.start();
    // A change every 20 ms leaves no pause of 100 ms, so a copy made here cannot come from the
    // pause. The loop ends once the copy holds the text typed last.
    do {
        text += u'x';
        keeper.changed();
        QTest::qWait(20);
    } while (copied() != text && typing.elapsed() < 3000);
    QVERIFY2(typing.elapsed() < 3000, "no copy while typing went on");
    // The text was "a" and the first round makes it "ax". More than two characters prove that the
    // copy was not written straight after the first change.
    QVERIFY(text.size() > 2);

    text = u"now"_s;
    keeper.changed();
    // flush() writes before it returns, so the next line compares without waiting.
    QVERIFY(keeper.flush());
    QCOMPARE(copied(), u"now"_s);

    keeper.forget(dayTitle());
    QVERIFY(store.list().isEmpty());
    QVERIFY(!keeper.hasCopy());
}

void TestRecoveryStore::keeperReportsAFailedWriteOnce()
{
    JournalFolder journal;
    const RecoveryStore store(QDir::currentPath());
    // A file where the folder of copies must go: no copy can be written.
    QDir().mkpath(store.folder());
    // The parent folder is made first, then an empty file takes the name the folder of copies
    // needs.
    QFile blocker(store.recoveryFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    RecoveryKeeper keeper(
        store, [] { return copyOf(u"text"_s); }, nullptr, 10, 50);
    // Must listen before the first change, or an early signal would be missed.
    QSignalSpy failed(&keeper, &RecoveryKeeper::writeFailed);
    keeper.changed();
    QVERIFY(!keeper.flush());
    QVERIFY(!keeper.flush());
    // Long enough for the keeper to try again by itself after the two failed flushes. All these
    // failures together must give one signal.
    QTest::qWait(100);
    QCOMPARE(failed.size(), 1);
    QVERIFY(keeper.pending()); // still to be written: the change is not let go

    QVERIFY(QFile::remove(store.recoveryFolder()));
    // Neither changed() nor flush() is called after the blocker is gone, so the keeper must retry
    // on its own.
    QTRY_VERIFY_WITH_TIMEOUT(!keeper.pending(), 2000);
    QCOMPARE(store.list().size(), 1);
}

// The keeper's timers and the waits need an event loop, and so a QCoreApplication, but no window.
QTEST_GUILESS_MAIN(TestRecoveryStore)
#include "tst_recoverystore.moc"
