// An entry's file against what another program does to it while a window
// holds it: what a look finds, and when a save writes or holds back.

#include "entries/core/EntryStore.h"
#include "entries/core/EntryWatch.h"
#include "platform/AppError.h"
#include "platform/Cp932.h"
#include "tests/support/JournalFolder.h"
#include "tests/support/OtherProgram.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

const QByteArray Title = Cp932::encode(u"2000年11月20日"_s).value();
const QString Day = u"2000年11月20日.TXT"_s;
const QString InMonth = u"11月/2000年11月20日.TXT"_s;
constexpr qint64 MaxBytes = 1024;

// What another program does to the entry's file; "" does nothing.
void change(const JournalFolder &journal, const QString &what, const QString &name)
{
    if (what == u"touch")
        OtherProgram::replaceByRename(journal.path(name), journal.read(name));
    else if (what == u"rename")
        OtherProgram::replaceByRename(journal.path(name), "theirs"_ba);
    else if (what == u"in place")
        OtherProgram::writeInPlace(journal.path(name), "theirs"_ba);
    else if (what == u"same size")
        OtherProgram::writeInPlace(journal.path(name), QByteArray(journal.read(name).size(), 'x'));
    else if (what == u"delete")
        QVERIFY(QFile::remove(journal.path(name)));
    else if (what == u"make in month folder")
        journal.write(InMonth, "theirs"_ba);
    else if (what == u"too large")
        OtherProgram::replaceByRename(journal.path(name), QByteArray(MaxBytes + 1, 'x'));
}

} // namespace

class TestEntryStore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void look_data();
    void look();
    void save_data();
    void save();
    void saveRemembersWhatItWrote();
    void conflictCopyIsNoEntry();
    void watchSeesEveryWayOfChanging_data();
    void watchSeesEveryWayOfChanging();
    void watchFollowsFoldersMadeLater();
};

void TestEntryStore::look_data()
{
    QTest::addColumn<QString>("file"); // where the entry's file is when the window opens; "" none
    QTest::addColumn<QString>("change"); // what another program does then
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("untouched") << InMonth << u""_s << int(EntryStore::Disk::Same) << InMonth << QByteArray();
    QTest::newRow("same bytes by rename, older time: no change")
        << InMonth << u"touch"_s << int(EntryStore::Disk::Same) << InMonth << QByteArray();
    QTest::newRow("other bytes by rename, older time")
        << InMonth << u"rename"_s << int(EntryStore::Disk::Changed) << InMonth << "theirs"_ba;
    QTest::newRow("other bytes in place")
        << Day << u"in place"_s << int(EntryStore::Disk::Changed) << Day << "theirs"_ba;
    QTest::newRow("other bytes, same size")
        << Day << u"same size"_s << int(EntryStore::Disk::Changed) << Day << "xxxxxxxxxxx"_ba;
    QTest::newRow("deleted") << InMonth << u"delete"_s << int(EntryStore::Disk::Gone) << InMonth << QByteArray();
    QTest::newRow("too large to read now")
        << Day << u"too large"_s << int(EntryStore::Disk::Unreadable) << Day << QByteArray();
    QTest::newRow("new entry, nothing made") << u""_s << u""_s << int(EntryStore::Disk::Same) << Day << QByteArray();
    QTest::newRow("new entry, made in a month folder")
        << u""_s << u"make in month folder"_s << int(EntryStore::Disk::Changed) << InMonth << "theirs"_ba;
}

void TestEntryStore::look()
{
    QFETCH(QString, file);
    QFETCH(QString, change);
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    JournalFolder journal;
    if (!file.isEmpty())
        journal.write(file, "what I read"_ba);
    EntryStore store(Title);
    QByteArray read;
    store.load(MaxBytes, &read);
    ::change(journal, change, file.isEmpty() ? Day : file);

    const EntryStore::Disk disk = store.look(MaxBytes);
    QCOMPARE(int(disk.kind), kind);
    QCOMPARE(disk.path, path);
    QCOMPARE(disk.bytes, bytes);
}

void TestEntryStore::save_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("adopt"); // the window took what the look found
    QTest::addColumn<int>("saved");
    QTest::addColumn<QString>("path"); // where the file is afterwards
    QTest::addColumn<QByteArray>("content"); // what it holds

    const int Written = int(EntryStore::Saved::Written);
    const int Held = int(EntryStore::Saved::DiskChanged);
    QTest::newRow("untouched") << InMonth << u""_s << false << Written << InMonth << "mine"_ba;
    QTest::newRow("touched only") << InMonth << u"touch"_s << false << Written << InMonth << "mine"_ba;
    QTest::newRow("changed, not seen: held back") << InMonth << u"rename"_s << false << Held << InMonth << "theirs"_ba;
    QTest::newRow("changed, seen") << InMonth << u"rename"_s << true << Written << InMonth << "mine"_ba;
    QTest::newRow("deleted, not seen: held back")
        << InMonth << u"delete"_s << false << Held << InMonth << "<missing>"_ba;
    QTest::newRow("deleted, seen: written again in its place")
        << InMonth << u"delete"_s << true << Written << InMonth << "mine"_ba;
    QTest::newRow("new entry, made meanwhile, not seen")
        << u""_s << u"make in month folder"_s << false << Held << InMonth << "theirs"_ba;
    QTest::newRow("new entry, made meanwhile, seen")
        << u""_s << u"make in month folder"_s << true << Written << InMonth << "mine"_ba;
}

void TestEntryStore::save()
{
    QFETCH(QString, file);
    QFETCH(QString, change);
    QFETCH(bool, adopt);
    QFETCH(int, saved);
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    JournalFolder journal;
    journal.mkdir(u"11月"_s);
    if (!file.isEmpty())
        journal.write(file, "what I read"_ba);
    EntryStore store(Title);
    QByteArray read;
    store.load(MaxBytes, &read);
    ::change(journal, change, file.isEmpty() ? Day : file);
    if (adopt)
        store.adopt(store.look(MaxBytes));

    QCOMPARE(int(store.save(u"mine"_s)), saved);
    QCOMPARE(journal.read(path), content);
    if (saved == int(EntryStore::Saved::Written))
        QCOMPARE(store.fileName(), path);
    // Nothing but the entry's file: no temporary file is left behind.
    QCOMPARE(QDir(journal.path(u"11月"_s)).entryList(QDir::Files | QDir::Hidden).size(),
             journal.exists(InMonth) ? 1 : 0);
}

// A file another program puts in place right after a save must still show
// as a change.
void TestEntryStore::saveRemembersWhatItWrote()
{
    JournalFolder journal;
    journal.write(Day, "old"_ba);
    EntryStore store(Title);
    QByteArray read;
    store.load(MaxBytes, &read);
    QCOMPARE(store.save(u"mine"_s), EntryStore::Saved::Written);
    QCOMPARE(int(store.look(MaxBytes).kind), int(EntryStore::Disk::Same));
    OtherProgram::replaceByRename(journal.path(Day), "theirs"_ba);
    QCOMPARE(int(store.look(MaxBytes).kind), int(EntryStore::Disk::Changed));
}

void TestEntryStore::conflictCopyIsNoEntry()
{
    JournalFolder journal;
    const QString name = u"2000年11月20日.sync-conflict-20001120-101500-ABCDEFG"_s;
    journal.write(name + u".TXT"_s, "the other machine's"_ba);
    EntryStore store(Cp932::encode(name).value());
    QByteArray read;
    QCOMPARE(store.load(MaxBytes, &read), EntryStore::Loaded::ConflictCopy);
    QVERIFY(read.isEmpty());
    QVERIFY_THROWS_EXCEPTION(AppError, store.save(u"mine"_s));
    QCOMPARE(journal.read(name + u".TXT"_s), "the other machine's"_ba);
}

void TestEntryStore::watchSeesEveryWayOfChanging_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("replaced by rename") << u"rename"_s;
    QTest::newRow("written in place") << u"in place"_s;
    QTest::newRow("deleted") << u"delete"_s;
    QTest::newRow("made where there was none") << u"make in month folder"_s;
}

void TestEntryStore::watchSeesEveryWayOfChanging()
{
    QFETCH(QString, change);
    JournalFolder journal;
    journal.mkdir(u"11月"_s);
    const bool made = change == u"make in month folder";
    if (!made)
        journal.write(InMonth, "what I read"_ba);
    EntryStore store(Title);
    QByteArray read;
    store.load(MaxBytes, &read);
    EntryWatch watch(nullptr, 50);
    watch.watch(store.watchedPaths());
    QSignalSpy looks(&watch, &EntryWatch::changed);

    ::change(journal, change, InMonth);
    QVERIFY(looks.wait(5000));
    QVERIFY(store.look(MaxBytes).kind != EntryStore::Disk::Same);
    if (change == u"delete")
        return;
    // The watch follows the file that took the old one's place: a second
    // change, written into the new file itself, is seen too.
    store.adopt(store.look(MaxBytes));
    watch.watch(store.watchedPaths());
    // What is still settling from the first change does not count.
    QTest::qWait(100);
    looks.clear();
    OtherProgram::writeInPlace(journal.path(InMonth), "again"_ba);
    QVERIFY(looks.wait(5000));
    QCOMPARE(store.look(MaxBytes).bytes, "again"_ba);
}

// A sync tool brings a new entry with its folders, one step at a time: the
// watch climbs down into each folder as it appears, so the file is seen.
void TestEntryStore::watchFollowsFoldersMadeLater()
{
    JournalFolder journal;
    EntryStore store(Title);
    QByteArray read;
    QCOMPARE(store.load(MaxBytes, &read), EntryStore::Loaded::Nothing);
    EntryWatch watch(nullptr, 50);
    watch.watch(store.watchedPaths());
    QSignalSpy looks(&watch, &EntryWatch::changed);

    const QString inYear = u"2000年/11月/2000年11月20日.TXT"_s;
    journal.mkdir(u"2000年"_s);
    QVERIFY(looks.wait(5000));
    looks.clear();
    journal.mkdir(u"2000年/11月"_s);
    QVERIFY(looks.wait(5000));
    looks.clear();
    journal.write(inYear, "theirs"_ba);
    QVERIFY(looks.wait(5000));
    const EntryStore::Disk disk = store.look(MaxBytes);
    QCOMPARE(int(disk.kind), int(EntryStore::Disk::Changed));
    QCOMPARE(disk.path, inYear);
}

QTEST_GUILESS_MAIN(TestEntryStore)
#include "tst_entrystore.moc"
