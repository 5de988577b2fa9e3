/*
 * Checks which files count as kept versions of a journal entry, and how they are listed, read and
 * described. A table maps file names to the entry they are a copy of. The largest test then fills
 * a journal folder and its recovery store with copies of several kinds and compares the list for
 * one entry with the list for the whole journal. The JournalFolder is made before the store,
 * because the store takes the current directory as its journal and must find there what the folder
 * wrote.
 */
#include "entries/core/KeptVersions.h"
#include "entries/core/RecoveryStore.h"
#include "platform/Cp932.h"
#include "tests/support/JournalFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimeZone>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// Titles are kept as code page 932 bytes. value() takes the encoding for granted, so use titles
// that code page can hold.
QByteArray titleOf(const QString &text)
{
    return Cp932::encode(text).value();
}

// The time is the caller's, so that copies can be given known ages. No base fingerprint is set.
RecoveryCopy copyOf(const QString &title, const QString &text, const QDateTime &written)
{
    RecoveryCopy copy;
    copy.journal = QDir::currentPath();
    copy.title = titleOf(title);
    copy.fileName = title + u".TXT"_s;
    copy.written = written;
    copy.text = text;
    return copy;
}

// A copy an earlier run left, under a run's name that is not this run's.
QString leaveFromEarlierRun(const RecoveryStore &store, const RecoveryCopy &copy, const QString &run)
{
    // The store may not have written anything yet, so its folder may not exist.
    QDir().mkpath(store.recoveryFolder());
    // The title gives the first part of the name and the run the rest. Two copies of one entry
    // need different runs, or the second would overwrite the first.
    const QString path = store.recoveryFolder() + u'/' + RecoveryStore::nameOf(copy.title) + u'-' + run + u".qrc"_s;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(copy.toBytes());
    return path;
}

// Puts title, kind and text on one line, as in "2000年11月20日 ディスク上の版 side", so that a single
// comparison covers all three and the order too.
QStringList described(const QList<KeptVersion> &versions)
{
    QStringList lines;
    for (const KeptVersion &v : versions)
        lines.append(Cp932::decode(v.title) + u' ' + KeptVersions::kindName(v.kind) + u' '
                     + KeptVersions::text(v).value_or(u"(読めない)"_s));
    return lines;
}

} // namespace

class TestKeptVersions final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entryOf_data();
    void entryOf();
    void versionsOfOneEntryAndOfTheJournal();
    void describeSaysWhatAndWhenButNoPath();
};

void TestKeptVersions::entryOf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entry"); // empty: no copy of an entry

    QTest::newRow("this program's side copy")
        << u"2000年11月20日 (ディスク上の版 2026-12-15 10.30.00).TXT"_s << u"2000年11月20日"_s;
    QTest::newRow("a second side copy in the same second")
        << u"2000年11月20日 (ディスク上の版 2026-12-15 10.30.00 2).TXT"_s << u"2000年11月20日"_s;
    QTest::newRow("Syncthing") << u"2000年11月20日.sync-conflict-20261215-103000-ABCDEF1.TXT"_s << u"2000年11月20日"_s;
    QTest::newRow("Dropbox") << u"2000年11月20日 (laptop's conflicted copy 2026-12-15).TXT"_s << u"2000年11月20日"_s;
    // The lower-case extension is part of the case: .txt counts as well as .TXT.
    QTest::newRow("Dropbox in Japanese") << u"2000年11月20日 (laptop の競合コピー 2026-12-15).txt"_s
                                         << u"2000年11月20日"_s;
    QTest::newRow("Nextcloud") << u"2000年11月20日 (conflicted copy 2026-12-15 103000).TXT"_s << u"2000年11月20日"_s;
    QTest::newRow("older ownCloud") << u"2000年11月20日_conflict-20261215-103000.TXT"_s << u"2000年11月20日"_s;
    QTest::newRow("Seafile") << u"旅行 (SFConflict me@example.com 2026-12-15-10-30-00).TXT"_s << u"旅行"_s;
    QTest::newRow("an entry") << u"2000年11月20日.TXT"_s << QString();
    // The brackets hold the words of a mark but no date, so the name is taken as the entry's own.
    QTest::newRow("an entry about conflicts") << u"競合分析 (conflicted copy).TXT"_s << QString();
    QTest::newRow("a conflict of another kind of file") << u"notes.sync-conflict-20261215-103000-ABC.md"_s << QString();
    QTest::newRow("a mark with no entry before it") << u" (conflicted copy 2026-12-15).TXT"_s << QString();
}

void TestKeptVersions::entryOf()
{
    QFETCH(QString, name);
    QFETCH(QString, entry);
    // The table writes "no copy of an entry" as an empty string, so a missing result is turned
    // into one before comparing.
    QCOMPARE(KeptVersions::entryOf(name).value_or(QString()), entry);
}

void TestKeptVersions::versionsOfOneEntryAndOfTheJournal()
{
    JournalFolder journal;
    const RecoveryStore store(QDir::currentPath());
    const QString day = u"2000年11月20日"_s;
    // The entry itself is no version of itself and must not turn up in either list below.
    journal.write(day + u".TXT"_s, "entry");
    // This copy lies in a month folder and the next one in a year and month folder; both must be
    // found for November 2000.
    journal.write(u"11月/"_s + day + u" (ディスク上の版 2026-12-15 10.30.00).TXT"_s, "side");
    const QString sync = u"2000年/11月/"_s + day + u".sync-conflict-20261215-103000-ABC.TXT"_s;
    journal.write(sync, "sync");
    {
        // A tool's copy is as old as its file says.
        QFile f(journal.path(sync));
        // WriteOnly would empty the file, and its text "sync" is compared below. The time can be
        // set just while the file is open.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime(QDate(2026, 12, 14), QTime(8, 0)), QFileDevice::FileModificationTime));
    }
    journal.write(u"2000年11月21日 (laptop's conflicted copy 2026-12-16).TXT"_s, "other day");
    // Neither a copy in another program's dot-folder nor one behind a link
    // is the journal's.
    journal.write(u".stversions/"_s + day + u".sync-conflict-20261215-103000-OLD.TXT"_s, "old");
    QVERIFY(QFile::link(journal.path(u"11月/"_s + day + u" (ディスク上の版 2026-12-15 10.30.00).TXT"_s),
                        journal.path(day + u" (ディスク上の版 2026-12-15 11.00.00).TXT"_s)));
    // Taken once, so that the ages of the copies and the expected end of keeping are reckoned from
    // the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    leaveFromEarlierRun(store, copyOf(day, u"later"_s, now.addSecs(-60)), u"1-1"_s);
    const QString discarded = leaveFromEarlierRun(store, copyOf(day, u"thrown"_s, now.addSecs(-120)), u"2-2"_s);
    QVERIFY(store.discard(discarded, now));
    // This run's copy is an open window's unsaved text, no other version.
    QVERIFY(store.write(copyOf(day, u"open window"_s, now)));

    const QList<KeptVersion> ofDay = KeptVersions::forEntry(store, titleOf(day), 2000, 11);
    // The order counts: the checks below pick versions by their index, 1 for the discarded copy, 2
    // for the side copy and 3 for the sync tool's.
    QCOMPARE(described(ofDay), (QStringList{
                                   day + u" 前回の未保存の文章 later"_s,
                                   day + u" 破棄した復元用コピー thrown"_s,
                                   day + u" ディスク上の版 side"_s,
                                   day + u" 同期ツールの競合コピー sync"_s,
                               }));
    // The file was written a moment ago, so this time can come only from its name, 10.30.00, read
    // as local time.
    QCOMPARE(ofDay.at(2).when, QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
    // The end of keeping is a local date. Near midnight the UTC date could be a day off, hence the
    // conversion.
    QCOMPARE(ofDay.at(1).keptUntil.date(), now.addDays(RecoveryStore::KeepDiscardedDays).toLocalTime().date());

    const QList<KeptVersion> every = KeptVersions::all(store);
    // The four of the day and the other day's copy. The entry, the copy in the dot-folder, the
    // link and this run's copy are not counted.
    QCOMPARE(every.size(), 5);
    QVERIFY(described(every).contains(u"2000年11月21日 同期ツールの競合コピー other day"_s));
    for (const KeptVersion &v : ofDay)
        QVERIFY(every.contains(v));

    // A file gone since it was listed has no text, and says so.
    QVERIFY(QFile::remove(ofDay.at(3).path));
    // The text is read when asked for, not when the version is listed.
    QVERIFY(!KeptVersions::text(ofDay.at(3)));
}

void TestKeptVersions::describeSaysWhatAndWhenButNoPath()
{
    KeptVersion v;
    v.kind = KeptVersion::Kind::Discarded;
    v.when = QDateTime(QDate(2026, 12, 15), QTime(9, 5));
    v.keptUntil = QDateTime(QDate(2026, 12, 22), QTime(9, 6));
    // Set so that a path slipping into the description would break the exact comparison below.
    v.path = u"/home/someone/.local/state/quillory/abc/discarded/0123-1-1.qrc"_s;
    QCOMPARE(KeptVersions::describe(v), u"破棄した復元用コピー（2026年12月15日 9:05）　12月22日まで保存"_s);
}

QTEST_GUILESS_MAIN(TestKeptVersions)
#include "tst_keptversions.moc"
