/*
 * Checks how an entry's title becomes paths on disk and how its bytes travel between file and
 * editor. A title with its year and month gives the paths to look in, and a save turns to the same
 * paths in the opposite order unless a file was already loaded. Bytes are read up to a size limit,
 * become editor text with plain LF breaks, and go back as code page 932 with CR LF. Names that
 * sync tools or this program give to side copies must be told from titles that merely mention
 * conflicts.
 */
#include "entries/core/EntryFiles.h"
#include "entries/core/EntryText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {
// The title in code page 932, as the program holds it. The literal is split because the digits
// after each escape would otherwise be read as part of it: \x4e followed by 11 would be one
// number.
const QByteArray DayTitle("2000\x94\x4e"
                          "11\x8c\x8e"
                          "20\x93\xfa");
// The same title decoded, with the extension added: the name of the file when it lies directly in
// the journal folder.
const QString DayName = u"2000年11月20日.TXT"_s;
} // namespace

class TestEntryFiles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void candidates_data();
    void candidates();
    void saveOrder_data();
    void saveOrder();
    void readAndWrite();
    void editorText_data();
    void editorText();
    void conflictCopies_data();
    void conflictCopies();
};

void TestEntryFiles::candidates_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QStringList>("paths");

    // The order matters: the plain file comes first, then the month folder, then the month folder
    // inside the year folder.
    QTest::newRow("day") << DayTitle << 2000 << 11
                         << QStringList{DayName, u"11月/"_s + DayName, u"2000年/11月/"_s + DayName};
    // Year and month 0 mean that the title holds no full date, so no folder can be derived and
    // only the plain path is left.
    QTest::newRow("no date") << QByteArray("2000\x94\x4e") << 0 << 0 << QStringList{u"2000年.TXT"_s};
    // The slash would lead out of the journal folder, so there is no path at all.
    QTest::newRow("names no file") << QByteArray("../x") << 0 << 0 << QStringList{};
}

void TestEntryFiles::candidates()
{
    QFETCH(QByteArray, title);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QStringList, paths);
    QCOMPARE(EntryFiles::candidates(title, year, month), paths);
}

void TestEntryFiles::saveOrder_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QStringList>("order");

    const QString inMonth = u"11月/"_s + DayName;
    // The reverse of the order in candidates(): the deepest folder is tried first and the plain
    // path last.
    QTest::newRow("nothing loaded: folders first")
        << 11 << DayName << false << QStringList{u"2000年/11月/"_s + DayName, inMonth, DayName};
    // A loaded entry has just one place to go. Offering the folders too could leave a second file
    // for the same day.
    QTest::newRow("loaded: back where it came from") << 11 << DayName << true << QStringList{DayName};
    QTest::newRow("loaded from a folder") << 11 << inMonth << true << QStringList{inMonth};
    // Month 0 drops both folder paths, even though saveOrder() below passes the year 2000 for
    // every row.
    QTest::newRow("no date") << 0 << DayName << false << QStringList{DayName};
}

void TestEntryFiles::saveOrder()
{
    QFETCH(int, month);
    QFETCH(QString, fileName);
    QFETCH(bool, loaded);
    QFETCH(QStringList, order);
    QCOMPARE(EntryFiles::saveOrder(2000, month, DayTitle, fileName, loaded), order);
}

void TestEntryFiles::readAndWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"e.TXT"_s);
    // Must come before the write: the file does not exist yet.
    QCOMPARE(EntryFiles::read(path, 100).status, EntryFiles::ReadResult::CannotOpen);
    QVERIFY(EntryFiles::write(path, "0123456789"));
    // The limit is inclusive. Ten bytes pass with a limit of 10 and are too large with a limit of
    // 9.
    const auto ok = EntryFiles::read(path, 10);
    QCOMPARE(ok.status, EntryFiles::ReadResult::Ok);
    QCOMPARE(ok.bytes, "0123456789"_ba);
    QCOMPARE(EntryFiles::read(path, 9).status, EntryFiles::ReadResult::TooLarge);
    QCOMPARE(EntryFiles::read(dir.path(), 100).status, EntryFiles::ReadResult::CannotOpen);
    // A missing folder makes the write fail; it is not created on the way.
    QVERIFY(!EntryFiles::write(dir.filePath(u"missing/e.TXT"_s), "x"));
}

void TestEntryFiles::editorText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("CR LF") << "a\r\nb"_ba << u"a\nb"_s << "a\r\nb"_ba;
    // What is saved may differ from what was read: each kind of line break comes back as CR LF.
    QTest::newRow("LF only becomes CR LF") << "a\nb\n"_ba << u"a\nb\n"_s << "a\r\nb\r\n"_ba;
    QTest::newRow("lone CR") << "a\rb"_ba << u"a\nb"_s << "a\r\nb"_ba;
    QTest::newRow("final break kept, none added") << "x\r\n"_ba << u"x\n"_s << "x\r\n"_ba;
    QTest::newRow("Japanese") << "\x93\xfa\x8b\x4c"_ba << u"日記"_s << "\x93\xfa\x8b\x4c"_ba;
    // NUL becomes U+F700 and the stray 81 becomes U+F781. Because each byte has its own character,
    // saving restores the very same bytes.
    QTest::newRow("NUL and stray bytes survive") << "a\0b\x81"_ba << u"a\uF700b\uF781"_s << "a\0b\x81"_ba;
    QTest::newRow("empty") << QByteArray() << QString() << QByteArray();
}

void TestEntryFiles::editorText()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, editor);
    QFETCH(QByteArray, saved);
    QCOMPARE(EntryText::toEditor(file), editor);
    QCOMPARE(EntryText::toFile(editor).value_or("<none>"_ba), saved);
    // What the editor hands back for its paragraphs.
    QString paragraphs = editor;
    // U+2029 must be saved just like LF, so the expected bytes stay the same.
    paragraphs.replace(u'\n', QChar::ParagraphSeparator);
    QCOMPARE(EntryText::toFile(paragraphs).value_or("<none>"_ba), saved);
}

void TestEntryFiles::conflictCopies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("conflict");

    QTest::newRow("the entry") << DayName << false;
    QTest::newRow("the entry in a month folder") << u"11月/"_s + DayName << false;
    QTest::newRow("no date") << u"買い物.TXT"_s << false;
    QTest::newRow("a title with a date and time in brackets, no copy") << u"会議 (2000-11-20).TXT"_s << false;
    // Titles that only hold a tool's word are entries, or they could never
    // be saved again.
    QTest::newRow("競合 in a title") << u"競合分析.TXT"_s << false;
    QTest::newRow("競合コピー without brackets") << u"競合コピーの整理.TXT"_s << false;
    QTest::newRow("conflicted copy in a title") << u"conflicted copy について.TXT"_s << false;
    // The English words need a date behind them even in brackets. The Japanese words further down
    // count without one.
    QTest::newRow("conflicted copy in brackets, no date") << u"会議 (conflicted copy).TXT"_s << false;
    QTest::newRow("conflicted copy with a date, no brackets") << u"conflicted copy 2000-11-20.TXT"_s << false;
    QTest::newRow("conflicted copy in brackets, not at the end")
        << u"会議 (conflicted copy 2000-11-20) のまとめ.TXT"_s << false;
    QTest::newRow("sync-conflict without its date") << u"sync-conflict の直し方.TXT"_s << false;
    QTest::newRow("_conflict- without its date and time") << u"設計_conflict-1.TXT"_s << false;
    QTest::newRow("SFConflict without brackets") << u"SFConflict とは.TXT"_s << false;
    // The folders carry dates as well, but nothing in them makes the file a copy.
    QTest::newRow("a date in the year and month folders") << u"2000年/11月/2000年11月20日.TXT"_s << false;
    QTest::newRow("Syncthing") << u"2000年11月20日.sync-conflict-20001120-101500-ABCDEFG.TXT"_s << true;
    QTest::newRow("Syncthing, month folder")
        << u"11月/2000年11月20日.sync-conflict-20001120-101500-ABCDEFG.TXT"_s << true;
    QTest::newRow("Syncthing, without the device") << u"2000年11月20日.sync-conflict-20001120-101500.TXT"_s << true;
    QTest::newRow("Dropbox") << u"2000年11月20日 (Taro's conflicted copy 2000-11-20).TXT"_s << true;
    // The number brings a second pair of brackets inside the first, so the end of the copy mark is
    // not simply the first closing bracket.
    QTest::newRow("Dropbox, numbered") << u"2000年11月20日 (Taro's conflicted copy 2000-11-20 (1)).TXT"_s << true;
    QTest::newRow("Dropbox, a title about conflicts") << u"競合分析 (Taro's conflicted copy 2000-11-20).TXT"_s << true;
    QTest::newRow("Nextcloud") << u"2000年11月20日 (conflicted copy 2000-11-20 101500).TXT"_s << true;
    QTest::newRow("Nextcloud, month folder")
        << u"11月/2000年11月20日 (conflicted copy 2000-11-20 101500).TXT"_s << true;
    QTest::newRow("ownCloud") << u"2000年11月20日_conflict-20001120-101500.TXT"_s << true;
    QTest::newRow("Seafile") << u"2000年11月20日 (SFConflict taro@example.com 2000-11-20-10-15-00).TXT"_s << true;
    QTest::newRow("Japanese names") << u"2000年11月20日 (Taro の競合コピー 2000-11-20).TXT"_s << true;
    QTest::newRow("Japanese names, no date") << u"買い物 (Taro の競合コピー).TXT"_s << true;
    QTest::newRow("letter case") << u"2000年11月20日.SYNC-CONFLICT-20001120-101500-ABCDEFG.txt"_s << true;
    // The name comes from the function that makes side copies, so a change to its format that
    // isConflictCopy() does not follow fails here.
    QTest::newRow("this program's side copy")
        << EntryFiles::sideCopyPath(DayName, u"ディスク上の版"_s, QDateTime(QDate(2000, 11, 20), QTime(10, 15)))
        << true;
    // With a number after the time, as a further copy of the same moment has it.
    QTest::newRow("this program's second side copy")
        << u"2000年11月20日 (ディスク上の版 2000-11-20 10.15.00 2).TXT"_s << true;
}

void TestEntryFiles::conflictCopies()
{
    QFETCH(QString, path);
    QFETCH(bool, conflict);
    QCOMPARE(EntryFiles::isConflictCopy(path), conflict);
}

QTEST_APPLESS_MAIN(TestEntryFiles)
#include "tst_entryfiles.moc"
