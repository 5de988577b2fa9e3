// An entry's file against what another program does to it while a window
// holds it: what a look finds, and when a save writes or holds back.

#include "entries/core/EntryStore.h"
#include "entries/core/EntryWatch.h"
#include "platform/AppError.h"
#include "platform/Cp932.h"
#include "tests/support/EnumNames.h"
#include "tests/support/JournalFolder.h"
#include "tests/support/OtherProgram.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// The title and the two names below belong to one entry. The store is given the title alone and
// has to find the file under either name.
const QByteArray Title = Cp932::encode(u"2000年11月20日"_s).value();
const QString Day = u"2000年11月20日.TXT"_s;
const QString InMonth = u"11月/2000年11月20日.TXT"_s;
// The read limit for every load and look here. Change::TooLarge goes one byte over it, to 1025.
constexpr qint64 MaxBytes = 1024;

// What another program does to the entry's file.
enum class Change {
    Nothing,
    SameBytesByRename, // with an older time
    OtherBytesByRename,
    OtherBytesInPlace,
    SameSize, // other bytes in place, as many as before
    Delete,
    MakeInMonthFolder,
    TooLarge, // by rename
};

// Plays the other program for one row. The name is ignored by Nothing and MakeInMonthFolder, the
// latter always using InMonth. QVERIFY and QFAIL return from this function only: the failure is
// recorded, but the calling test goes on.
void change(const JournalFolder &journal, Change what, const QString &name)
{
    switch (what) {
    case Change::Nothing:
        return;
    case Change::SameBytesByRename:
        OtherProgram::replaceByRename(journal.path(name), journal.read(name));
        return;
    case Change::OtherBytesByRename:
        OtherProgram::replaceByRename(journal.path(name), "theirs"_ba);
        return;
    case Change::OtherBytesInPlace:
        OtherProgram::writeInPlace(journal.path(name), "theirs"_ba);
        return;
    case Change::SameSize:
        OtherProgram::writeInPlace(journal.path(name), QByteArray(journal.read(name).size(), 'x'));
        return;
    case Change::Delete:
        QVERIFY(QFile::remove(journal.path(name)));
        return;
    case Change::MakeInMonthFolder:
        journal.write(InMonth, "theirs"_ba);
        return;
    case Change::TooLarge:
        OtherProgram::replaceByRename(journal.path(name), QByteArray(MaxBytes + 1, 'x'));
        return;
    }
    // Each case returns, so only a value without a case of its own gets here.
    QFAIL("a change this test does not know");
}

} // namespace

namespace Quillory {

// Disk::Kind lies in a plain struct, where Q_ENUM cannot reach it.
char *toString(EntryStore::Disk::Kind kind)
{
    // Qt Test finds this function through the namespace of its argument, so it has to stay in
    // Quillory. A new kind needs its pair in this list to be shown by name.
    return enumName(kind, {{EntryStore::Disk::Same, "Same"},
                           {EntryStore::Disk::Changed, "Changed"},
                           {EntryStore::Disk::Gone, "Gone"},
                           {EntryStore::Disk::Unreadable, "Unreadable"}});
}

} // namespace Quillory

// The tests share one course: set up a folder, let a store load the entry, have another program
// change the file, then look, adopt or save. What load() saw is the state that later looks and
// saves are measured against. The last two tests put an EntryWatch on the paths the store names,
// to see that such a change is also announced.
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
    QTest::addColumn<Change>("change"); // what another program does then
    QTest::addColumn<EntryStore::Disk::Kind>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("bytes");

    // Only Changed brings bytes with it; the rows for Same, Gone and Unreadable expect none.
    QTest::newRow("untouched") << InMonth << Change::Nothing << EntryStore::Disk::Same << InMonth << QByteArray();
    // The file is a new one with another time, yet its content is what was loaded. Content
    // decides, or every touch by a sync tool would look like an edit.
    QTest::newRow("same bytes by rename, older time: no change")
        << InMonth << Change::SameBytesByRename << EntryStore::Disk::Same << InMonth << QByteArray();
    // The time goes backwards here, so a check for a newer time would miss the change.
    QTest::newRow("other bytes by rename, older time")
        << InMonth << Change::OtherBytesByRename << EntryStore::Disk::Changed << InMonth << "theirs"_ba;
    QTest::newRow("other bytes in place")
        << Day << Change::OtherBytesInPlace << EntryStore::Disk::Changed << Day << "theirs"_ba;
    QTest::newRow("other bytes, same size")
        << Day << Change::SameSize << EntryStore::Disk::Changed << Day << "xxxxxxxxxxx"_ba;
    // The path still names the place where the file was, so that a later save can put it back
    // there.
    QTest::newRow("deleted") << InMonth << Change::Delete << EntryStore::Disk::Gone << InMonth << QByteArray();
    QTest::newRow("too large to read now")
        << Day << Change::TooLarge << EntryStore::Disk::Unreadable << Day << QByteArray();
    QTest::newRow("new entry, nothing made")
        << u""_s << Change::Nothing << EntryStore::Disk::Same << Day << QByteArray();
    // With nothing loaded, the look has to search the folders again and report the place where the
    // file turned up.
    QTest::newRow("new entry, made in a month folder")
        << u""_s << Change::MakeInMonthFolder << EntryStore::Disk::Changed << InMonth << "theirs"_ba;
}

void TestEntryStore::look()
{
    QFETCH(QString, file);
    // This local variable hides the helper function of the same name, which is why the call below
    // is written ::change.
    QFETCH(Change, change);
    QFETCH(EntryStore::Disk::Kind, kind);
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    // The store is never handed the folder, so the journal folder is set up before the store is
    // made.
    JournalFolder journal;
    if (!file.isEmpty())
        journal.write(file, "what I read"_ba);
    EntryStore store(Title);
    QByteArray read;
    // Has to come before the change, as it sets what look() compares with. For a new entry it
    // finds nothing, and that too is a state to compare with.
    store.load(MaxBytes, &read);
    ::change(journal, change, file.isEmpty() ? Day : file);

    const EntryStore::Disk disk = store.look(MaxBytes);
    QCOMPARE(disk.kind, kind);
    QCOMPARE(disk.path, path);
    QCOMPARE(disk.bytes, bytes);
}

void TestEntryStore::save_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("adopt"); // the window took what the look found
    QTest::addColumn<EntryStore::Saved>("saved");
    QTest::addColumn<QString>("path"); // where the file is afterwards
    QTest::addColumn<QByteArray>("content"); // what it holds

    const EntryStore::Saved Written = EntryStore::Saved::Written;
    const EntryStore::Saved Held = EntryStore::Saved::DiskChanged;
    QTest::newRow("untouched") << InMonth << Change::Nothing << false << Written << InMonth << "mine"_ba;
    // The same bytes under another time must not hold a save back.
    QTest::newRow("touched only") << InMonth << Change::SameBytesByRename << false << Written << InMonth << "mine"_ba;
    // The other program's text stays on disk until the window has seen it.
    QTest::newRow("changed, not seen: held back")
        << InMonth << Change::OtherBytesByRename << false << Held << InMonth << "theirs"_ba;
    QTest::newRow("changed, seen") << InMonth << Change::OtherBytesByRename << true << Written << InMonth << "mine"_ba;
    // A deletion counts as a change as well: an unseen one is not undone by writing the file anew.
    // journal.read() gives "<missing>" for a file that is not there.
    QTest::newRow("deleted, not seen: held back")
        << InMonth << Change::Delete << false << Held << InMonth << "<missing>"_ba;
    // Adopting the deletion keeps the old place, so the file returns to the month folder and not
    // to the plain path.
    QTest::newRow("deleted, seen: written again in its place")
        << InMonth << Change::Delete << true << Written << InMonth << "mine"_ba;
    QTest::newRow("new entry, made meanwhile, not seen")
        << u""_s << Change::MakeInMonthFolder << false << Held << InMonth << "theirs"_ba;
    // Adopting the found file also adopts its path; the save goes there and makes no second file.
    QTest::newRow("new entry, made meanwhile, seen")
        << u""_s << Change::MakeInMonthFolder << true << Written << InMonth << "mine"_ba;
}

void TestEntryStore::save()
{
    QFETCH(QString, file);
    QFETCH(Change, change);
    QFETCH(bool, adopt);
    QFETCH(EntryStore::Saved, saved);
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    JournalFolder journal;
    // Made for every row, so that the listing at the end has a folder to look into. That listing
    // includes hidden files, as a temporary file might be one.
    journal.mkdir(u"11月"_s);
    if (!file.isEmpty())
        journal.write(file, "what I read"_ba);
    EntryStore store(Title);
    QByteArray read;
    store.load(MaxBytes, &read);
    ::change(journal, change, file.isEmpty() ? Day : file);
    // Look and adopt belong together: adopting tells the store that the window now knows this
    // state, which is what lets the save go through.
    if (adopt)
        store.adopt(store.look(MaxBytes));

    QCOMPARE(store.save(u"mine"_s), saved);
    // Checked for held saves too, where the other program's bytes or the missing file must be left
    // as they were.
    QCOMPARE(journal.read(path), content);
    if (saved == EntryStore::Saved::Written)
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
    // The store has to take its own write as the new known state. Otherwise the next look would
    // report the program's own save as a foreign change.
    QCOMPARE(store.save(u"mine"_s), EntryStore::Saved::Written);
    QCOMPARE(store.look(MaxBytes).kind, EntryStore::Disk::Same);
    // Comes with no look or load in between, so only what save() itself remembered can expose it.
    OtherProgram::replaceByRename(journal.path(Day), "theirs"_ba);
    QCOMPARE(store.look(MaxBytes).kind, EntryStore::Disk::Changed);
}

void TestEntryStore::conflictCopyIsNoEntry()
{
    JournalFolder journal;
    const QString name = u"2000年11月20日.sync-conflict-20001120-101500-ABCDEFG"_s;
    journal.write(name + u".TXT"_s, "the other machine's"_ba);
    EntryStore store(Cp932::encode(name).value());
    QByteArray read;
    // The file exists and could be read, but its name marks it as a copy, so load() refuses it and
    // hands out no bytes.
    QCOMPARE(store.load(MaxBytes, &read), EntryStore::Loaded::ConflictCopy);
    QVERIFY(read.isEmpty());
    // Saving is refused by an exception and not by a Saved value, and the copy keeps its content.
    QVERIFY_THROWS_EXCEPTION(AppError, store.save(u"mine"_s));
    QCOMPARE(journal.read(name + u".TXT"_s), "the other machine's"_ba);
}

void TestEntryStore::watchSeesEveryWayOfChanging_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("replaced by rename") << Change::OtherBytesByRename;
    QTest::newRow("written in place") << Change::OtherBytesInPlace;
    QTest::newRow("deleted") << Change::Delete;
    QTest::newRow("made where there was none") << Change::MakeInMonthFolder;
}

void TestEntryStore::watchSeesEveryWayOfChanging()
{
    QFETCH(Change, change);
    JournalFolder journal;
    journal.mkdir(u"11月"_s);
    // In this row there must be no file at the start, since its appearance is the change to be
    // seen.
    const bool made = change == Change::MakeInMonthFolder;
    if (!made)
        journal.write(InMonth, "what I read"_ba);
    EntryStore store(Title);
    QByteArray read;
    store.load(MaxBytes, &read);
    EntryWatch watch(nullptr, 50);
    // Taken after load(), when the store knows which file it holds.
    watch.watch(store.watchedPaths());
    // Created before the change, or a signal could pass uncounted.
    QSignalSpy looks(&watch, &EntryWatch::changed);

    ::change(journal, change, InMonth);
    QVERIFY(looks.wait(5000));
    // The signal says only that something happened; the look has to confirm it.
    QVERIFY(store.look(MaxBytes).kind != EntryStore::Disk::Same);
    if (change == Change::Delete)
        return;
    // The watch follows the file that took the old one's place: a second
    // change, written into the new file itself, is seen too.
    store.adopt(store.look(MaxBytes));
    // The paths are asked for again, as the store may now hold a file it did not have when the
    // watch began.
    watch.watch(store.watchedPaths());
    // What is still settling from the first change does not count.
    QTest::qWait(100);
    // From here on only the second change can satisfy the wait.
    looks.clear();
    OtherProgram::writeInPlace(journal.path(InMonth), "again"_ba);
    QVERIFY(looks.wait(5000));
    QCOMPARE(store.look(MaxBytes).bytes, "again"_ba);
}

// A sync tool brings a new entry with its folders, one step at a time: the
// watch climbs down into each folder as it appears, so the file is seen.
void TestEntryStore::watchFollowsFoldersMadeLater()
{
    // Unlike in the test before, no folder is made in advance.
    JournalFolder journal;
    EntryStore store(Title);
    QByteArray read;
    QCOMPARE(store.load(MaxBytes, &read), EntryStore::Loaded::Nothing);
    EntryWatch watch(nullptr, 50);
    // Called just this once. The watch has to extend itself to the new folders, as nobody passes
    // it fresh paths between the steps.
    watch.watch(store.watchedPaths());
    QSignalSpy looks(&watch, &EntryWatch::changed);

    const QString inYear = u"2000年/11月/2000年11月20日.TXT"_s;
    journal.mkdir(u"2000年"_s);
    // Waiting after each step keeps the steps apart: made all at once, one signal could stand for
    // all three.
    QVERIFY(looks.wait(5000));
    looks.clear();
    journal.mkdir(u"2000年/11月"_s);
    QVERIFY(looks.wait(5000));
    looks.clear();
    journal.write(inYear, "theirs"_ba);
    QVERIFY(looks.wait(5000));
    const EntryStore::Disk disk = store.look(MaxBytes);
    QCOMPARE(disk.kind, EntryStore::Disk::Changed);
    QCOMPARE(disk.path, inYear);
}

// Needs an application object without a GUI: the spy's wait() runs an event loop, through which
// the watch's signals arrive.
QTEST_GUILESS_MAIN(TestEntryStore)
#include "tst_entrystore.moc"
