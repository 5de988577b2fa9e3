/*
 * Starts and shuts down the main form on prepared settings, index and entry files, and checks what
 * it shows and what it leaves on disk. A test fills a JournalFolder, builds a TMainForm on it, may
 * call StartUp::dayChangeCheck, and then reads widgets or files. Destroying the form is the
 * shutdown, which writes the index and the settings, so a test of the saved result ends the form's
 * scope first. The folder is declared before the form: it outlives that last write and still
 * collects the messages in journal.errors.
 */
#include "tests/gui/GuiHelpers.h"
#include "tests/support/JournalFolder.h"

#include "app/DatePicker.h"
#include "app/DateTreeView.h"
#include "app/FMain.h"
#include "app/core/TreeNodes.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "launch/StartUp.h"
#include "platform/AppError.h"
#include "platform/Cp932.h"
#include "platform/TreeFile.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>

#include <memory>

using namespace Quillory;
using namespace Qt::StringLiterals;

// Qt Test runs the private slots as tests, except that a slot ending in _data runs before its
// namesake and supplies the rows. QFETCH looks a column up by name and type at run time, so a
// renamed or retyped column has to change in both slots.
class TestStartUp final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartInEmptyFolder();
    void dayChange_data();
    void dayChange();
    void dayChangeLoadsTodaysFile();
    void windowSettings_data();
    void windowSettings();
    void memoSettings_data();
    void memoSettings();
    void unwritableSettingsEndStartUp();
    void maximizedShutdownKeepsGeometry();
    void indexRoundTrip();
    void imageRule();
    void damagedIndexIsKeptBeside_data();
    void damagedIndexIsKeptBeside();
    void unreadableIndexIsNotReplaced();
    void shutdownFailureSkipsNothing();
    void handlerErrorReachesBoxAndProgramGoesOn();
    void badFilesLoseNothing_data();
    void badFilesLoseNothing();
};

// With no files at all there is no last day to differ from today, so no entry opens. Starting must
// not create the settings file either; both files appear at shutdown.
void TestStartUp::firstStartInEmptyFolder()
{
    JournalFolder journal;
    auto form = std::make_unique<TMainForm>(journal.root());
    StartUp::dayChangeCheck(*form);
    QVERIFY(treeNodes(*form)->isEmpty());
    // The folder's default "today" is 20 November 2000, and the expected dates in the tests below
    // depend on it.
    QCOMPARE(form->DateTimePicker->date(), QDate(2000, 11, 20));
    QCOMPARE(form->FontSizeEdit->text(), QString());
    QVERIFY(!form->WordWrapViewMenuItem->isChecked());
    QVERIFY(entryWindows(*form).isEmpty());
    QCOMPARE(form->windowTitle(), u"Quillory"_s);
    QVERIFY(!journal.exists(u"Quillory.ini"_s));

    // Shutdown saves this frame, so it has to be read before reset() destroys the form.
    const QRect frame = form->frameGeometry();
    form.reset();
    // An empty tree still produces an index file of zero bytes. A file that was never written
    // would read as "<missing>", so this comparison tells the two cases apart.
    QCOMPARE(journal.read(u"Quillory.qix"_s), QByteArray());
    QCOMPARE(journal.read(u"Quillory.ini"_s),
             u"[Application]\r\nLastday=2000/11/20\r\n[Window]\r\nLeft=%1\r\nTop=%2\r\nWidth=%3\r\nHeight=%4\r\n"
             "WindowState=0\r\n"_s.arg(frame.x())
                 .arg(frame.y())
                 .arg(frame.width())
                 .arg(frame.height())
                 .toLatin1());
    QVERIFY(journal.errors.isEmpty());
}

// An entry opens when Lastday is a readable date other than today. The distance and the direction
// do not matter.
void TestStartUp::dayChange_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("opens");

    QTest::newRow("later day") << "[Application]\r\nLastday=2000/11/19\r\n"_ba << true;
    // A last day in the future, as after the clock was set back, counts as a change too.
    QTest::newRow("earlier day") << "[Application]\r\nLastday=2000/11/21\r\n"_ba << true;
    QTest::newRow("a year ago") << "[Application]\r\nLastday=1999/11/20\r\n"_ba << true;
    QTest::newRow("same day") << "[Application]\r\nLastday=2000/11/20\r\n"_ba << false;
    // Section and key match in any case, and blanks and a trailing slash around the date are
    // ignored, so this is still the same day.
    QTest::newRow("same day, other spelling") << "[application]\r\nLASTDAY= 2000/11/20/ \r\n"_ba << false;
    // A value that gives no date is not taken as a change: there is nothing to compare today with.
    QTest::newRow("empty value") << "[Application]\r\nLastday=\r\n"_ba << false;
    QTest::newRow("not a date") << "[Application]\r\nLastday=yesterday\r\n"_ba << false;
    QTest::newRow("key in another section") << "[Window]\r\nLastday=2000/11/19\r\n"_ba << false;
    QTest::newRow("no settings") << QByteArray() << false;
}

// Starts with a tree that holds only the 19th, so a node for the 20th can only come from the day
// change.
void TestStartUp::dayChange()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, opens);
    JournalFolder journal;
    // The "no settings" row means a missing file, not an empty one.
    if (!ini.isEmpty())
        journal.write(u"Quillory.ini"_s, ini);
    journal.write(u"Quillory.qix"_s, sj(u"2000年\r\n\t11月\r\n\t\t19日\r\n"_s));
    TMainForm form(journal.root());
    StartUp::dayChangeCheck(form);

    if (!opens) {
        QVERIFY(entryWindows(form).isEmpty());
        QCOMPARE(treeLines(form), QStringList({u"2000年"_s, u" 11月"_s, u"  19日"_s}));
        return;
    }
    QCOMPARE(entryWindows(form).size(), 1);
    QCOMPARE(entryWindows(form).first()->Title(), sj(u"2000年11月20日"_s));
    QCOMPARE(entryWindows(form).first()->windowTitle(), u"2000年11月20日"_s);
    // The new day goes under the year and month nodes that are already there; a second 2000年 or
    // 11月 would show up as an extra line. Each leading blank stands for one level.
    QCOMPARE(treeLines(form), QStringList({u"2000年"_s, u" 11月"_s, u"  19日"_s, u"  20日"_s}));
    QCOMPARE(treeNodes(form)->shown(form.selectedNode()), u"20日"_s);
    QVERIFY(journal.errors.isEmpty());
}

// The day change must find an existing entry in a month subfolder and load it instead of starting
// an empty one.
void TestStartUp::dayChangeLoadsTodaysFile()
{
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, "[Application]\r\nLastday=2000/11/19\r\n"_ba);
    journal.write(u"11月/2000年11月20日.TXT"_s, sj(u"晴れ\r\n散歩"_s));
    TMainForm form(journal.root());
    StartUp::dayChangeCheck(form);
    QCOMPARE(entryWindows(form).size(), 1);
    TMemoForm *entry = entryWindows(form).first();
    // The file's CR LF arrives in the editor as a single line feed.
    QCOMPARE(entry->Memo->text(), u"晴れ\n散歩"_s);
    QCOMPARE(entry->FileName(), u"11月/2000年11月20日.TXT"_s);
    QVERIFY(entry->isMaximized());
}

// Each of the four geometry keys works on its own: a missing key leaves that one value to the
// system and does not disturb the others.
void TestStartUp::windowSettings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QRect>("expected"); // -1 where the system chooses
    QTest::addColumn<int>("state");

    QTest::newRow("all keys") << "[Window]\r\nLeft=30\r\nTop=40\r\nWidth=500\r\nHeight=400\r\nWindowState=0\r\n"_ba
                              << QRect(30, 40, 500, 400) << 0;
    QTest::newRow("only width") << "[Window]\r\nWidth=500\r\n"_ba << QRect(-1, -1, 500, -1) << 0;
    QTest::newRow("names in other case") << "[WINDOW]\r\nLEFT=7\r\nheight=333\r\n"_ba << QRect(7, -1, -1, 333) << 0;
    // A key that is present but unreadable counts as 0, unlike a missing key. Hexadecimal is read,
    // so 0x20 gives 32.
    QTest::newRow("not a number reads as 0") << "[Window]\r\nLeft=abc\r\nTop=0x20\r\n"_ba << QRect(0, 32, -1, -1) << 0;
    QTest::newRow("maximized") << "[Window]\r\nWindowState=2\r\n"_ba << QRect(-1, -1, -1, -1) << 2;
    QTest::newRow("minimized") << "[Window]\r\nWindowState=1\r\n"_ba << QRect(-1, -1, -1, -1) << 1;
    QTest::newRow("state out of range is normal") << "[Window]\r\nWindowState=7\r\n"_ba << QRect(-1, -1, -1, -1) << 0;
    // A commented-out key and a name without an equals sign both count as missing.
    QTest::newRow("section without keys") << "[Window]\r\n; Left=5\r\nLeft\r\n"_ba << QRect(-1, -1, -1, -1) << 0;
}

// Compares the form with a second one started without settings, because the default placement
// depends on the system the test runs on.
void TestStartUp::windowSettings()
{
    QFETCH(QByteArray, ini);
    QFETCH(QRect, expected);
    QFETCH(int, state);
    // Taken from a form on an empty folder. The inner block shuts that form down before the tested
    // one is built.
    QRect system;
    {
        JournalFolder journal;
        TMainForm plain(journal.root());
        system = plain.frameGeometry();
    }
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, ini);
    TMainForm form(journal.root());
    const Qt::WindowStates states = form.windowState();
    // The frame is compared for a normal window only; for the other states the expected rectangle
    // holds nothing but -1.
    if (state == 0) {
        const QRect frame = form.frameGeometry();
        // With "only width", x, y and height come from the plain form and only the width must be
        // 500.
        QCOMPARE(frame.x(), expected.x() >= 0 ? expected.x() : system.x());
        QCOMPARE(frame.y(), expected.y() >= 0 ? expected.y() : system.y());
        QCOMPARE(frame.width(), expected.width() >= 0 ? expected.width() : system.width());
        QCOMPARE(frame.height(), expected.height() >= 0 ? expected.height() : system.height());
    }
    QCOMPARE(bool(states & Qt::WindowMaximized), state == 2);
    QCOMPARE(bool(states & Qt::WindowMinimized), state == 1);
}

// Start-up normalizes the font size in the file but leaves the wrap value as it was written, even
// where it reads it as on or off.
void TestStartUp::memoSettings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("fontSizeText");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QByteArray>("iniAfter");

    QTest::newRow("size and wrap") << "[Memo]\r\nFontSize=12\r\nWordWrap=1\r\n"_ba << u"12"_s << true
                                   << "[Memo]\r\nFontSize=12\r\nWordWrap=1\r\n"_ba;
    // A dollar sign marks hexadecimal: $10 is 16, shown as 16 and stored as 16.
    QTest::newRow("size written back in decimal")
        << "[Memo]\r\nFontSize=$10\r\n"_ba << u"16"_s << false << "[Memo]\r\nFontSize=16\r\n"_ba;
    QTest::newRow("wrap 5 is on") << "[Memo]\r\nWordWrap=5\r\n"_ba << QString() << true
                                  << "[Memo]\r\nWordWrap=5\r\n"_ba;
    QTest::newRow("wrap abc is off") << "[Memo]\r\nWordWrap=abc\r\n"_ba << QString() << false
                                     << "[Memo]\r\nWordWrap=abc\r\n"_ba;
    // The 0 that an unreadable size turns into is written back as well, so the original word is
    // gone from the file.
    QTest::newRow("bad size reads as 0") << "[Memo]\r\nFontSize=big\r\n"_ba << u"0"_s << false
                                         << "[Memo]\r\nFontSize=0\r\n"_ba;
}

void TestStartUp::memoSettings()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, fontSizeText);
    QFETCH(bool, wrap);
    QFETCH(QByteArray, iniAfter);
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, ini);
    TMainForm form(journal.root());
    QCOMPARE(form.FontSizeEdit->text(), fontSizeText);
    QCOMPARE(form.WordWrapViewMenuItem->isChecked(), wrap);
    // Read while the form is still alive, so this shows what start-up wrote and not what shutdown
    // adds later.
    QCOMPARE(journal.read(u"Quillory.ini"_s), iniAfter);

    // The settings must also reach an entry window that is opened after start-up.
    form.OpenEntry(sj(u"2000年11月20日"_s));
    TMemoForm *entry = entryWindows(form).first();
    QCOMPARE(entry->Memo->lineWrapMode() == QPlainTextEdit::WidgetWidth, wrap);
    QCOMPARE(entry->Memo->horizontalScrollBarPolicy(), wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    // Without a size, or with size 0, the editor has no point size from the settings to compare
    // with.
    if (fontSizeText.toInt() > 0)
        QCOMPARE(entry->Memo->font().pointSize(), fontSizeText.toInt());
    QVERIFY(journal.errors.isEmpty());
}

// Start-up writes the font size back, so a read-only settings file with a FontSize key makes the
// constructor throw.
void TestStartUp::unwritableSettingsEndStartUp()
{
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, "[Memo]\r\nFontSize=12\r\n"_ba);
    QFile::setPermissions(journal.path(u"Quillory.ini"_s), QFileDevice::ReadOwner);
    const QString expected = QDir::toNativeSeparators(journal.path(u"Quillory.ini"_s)) + u" に書き込めません"_s;
    // When a constructor throws, C++ does not run the destructor of that object. The shutdown code
    // therefore must not have run, which the missing index file confirms below.
    try {
        TMainForm form(journal.root());
        QFAIL("construction went on");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), expected);
    }
    // The failed write must leave the old contents whole.
    QCOMPARE(journal.read(u"Quillory.ini"_s), "[Memo]\r\nFontSize=12\r\n"_ba);
    QVERIFY(!journal.exists(u"Quillory.qix"_s)); // no shutdown ran
}

// The size of a maximized window must not replace the size it returns to. Shutdown keeps the four
// stored numbers, and only the day is added.
void TestStartUp::maximizedShutdownKeepsGeometry()
{
    JournalFolder journal;
    const QByteArray ini = "[Window]\r\nLeft=11\r\nTop=22\r\nWidth=333\r\nHeight=444\r\nWindowState=2\r\n"_ba;
    journal.write(u"Quillory.ini"_s, ini);
    {
        TMainForm form(journal.root());
        QVERIFY(form.windowState() & Qt::WindowMaximized);
    }
    // The file had no [Application] section, so it is appended after the existing one.
    QCOMPARE(journal.read(u"Quillory.ini"_s),
             "[Window]\r\nLeft=11\r\nTop=22\r\nWidth=333\r\nHeight=444\r\nWindowState=2\r\n"
             "[Application]\r\nLastday=2000/11/20\r\n"_ba);
}

// Loading and saving an index without touching the tree must give the same bytes. The label 表示
// matters because 表 is 95 5C in code page 932, and its second byte looks like a backslash.
void TestStartUp::indexRoundTrip()
{
    JournalFolder journal;
    // Edited labels, blanks at the end, a 0x5C second byte, deeper levels,
    // an empty label: all come back byte for byte.
    const QByteArray index =
        sj(u"2000年まとめ \r\n\t11月\r\n\t\t20日 (晴れ)\r\n\t\t\t表示\r\n\t\t\t\tもっと\r\n\t\t\r\n"
           u"1999年\r\n\t12月\r\n"_s);
    journal.write(u"Quillory.qix"_s, index);
    {
        TMainForm form(journal.root());
    }
    QCOMPARE(journal.read(u"Quillory.qix"_s), index);
    // The numbered copy is for damaged files only; a good index must not leave one.
    QVERIFY(!journal.exists(u"Quillory-1.qix"_s));
}

// A node's image is its level: the roots a and z get 0, b gets 1, c gets 2 and d gets 3.
void TestStartUp::imageRule()
{
    JournalFolder journal;
    journal.write(u"Quillory.qix"_s, "a\n\tb\n\t\tc\n\t\t\td\nz\n"_ba);
    TMainForm form(journal.root());
    QList<int> images;
    treeNodes(form)->forEach([&](TreeNode *n) {
        QCOMPARE(n->selectedIndex, n->imageIndex);
        images.append(n->imageIndex);
    });
    QCOMPARE(images, QList<int>({0, 1, 2, 3, 0}));
    const QModelIndex deep =
        treeNodes(form)->indexOf(treeNodes(form)->roots().front()->children[0]->children[0]->children[0].get());
    // Level 3 has an image number but no picture, while its parent on level 2 still has one.
    QVERIFY(treeNodes(form)->data(deep, Qt::DecorationRole).isNull());
    QVERIFY(!treeNodes(form)->data(deep.parent(), Qt::DecorationRole).isNull());
}

// Reading stops at the first damage, and what was read before it is what shutdown saves.
void TestStartUp::damagedIndexIsKeptBeside_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArray>("saved");

    // Below b on level 1 the deepest legal line has two tabs. The line for c has three, so c is
    // dropped, and so is d after it although d itself is well formed.
    QTest::newRow("line too deep") << "a\r\n\tb\r\n\t\t\tc\r\nd\r\n"_ba
                                   << "a\r\n\tb\r\n"_ba;
    // The literal suffix keeps the length, so the NUL is really part of the data. The text before
    // it on the same line, b, is kept.
    QTest::newRow("NUL inside") << "a\r\n\tb\0\r\nc\r\n"_ba
                                << "a\r\n\tb\r\n"_ba;
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 7919) % 251);
    // An empty second column means that the saved index is not compared; the row checks only the
    // copy.
    QTest::newRow("binary") << binary << QByteArray();
}

// A damaged index is copied whole under the next free number before it is replaced.
void TestStartUp::damagedIndexIsKeptBeside()
{
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, saved);
    JournalFolder journal;
    journal.write(u"Quillory.qix"_s, index);
    // Number 1 is taken, so the copy must go to number 2 and leave this one alone.
    journal.write(u"Quillory-1.qix"_s, "an older copy"_ba);
    {
        TMainForm form(journal.root());
    }
    QCOMPARE(journal.read(u"Quillory-1.qix"_s), "an older copy"_ba);
    QCOMPARE(journal.read(u"Quillory-2.qix"_s), index);
    if (!saved.isEmpty())
        QCOMPARE(journal.read(u"Quillory.qix"_s), saved);
    QVERIFY(journal.errors.isEmpty());
}

// A folder in the index's place stands for an index that exists but cannot be read. Shutdown must
// report it and leave it there.
void TestStartUp::unreadableIndexIsNotReplaced()
{
    JournalFolder journal;
    journal.mkdir(u"Quillory.qix"_s); // exists, cannot be read as a file
    {
        TMainForm form(journal.root());
        // Changes the tree, so that there is something to save at shutdown.
        form.SelectDateNode(QDate(2000, 11, 20));
    }
    QVERIFY(QFileInfo(journal.path(u"Quillory.qix"_s)).isDir());
    QCOMPARE(journal.errors, QStringList{u"ファイル Quillory.qix を作成できません."_s});
}

// An index that cannot be written must not keep shutdown from saving the open entry and the
// settings.
void TestStartUp::shutdownFailureSkipsNothing()
{
    JournalFolder journal;
    journal.mkdir(u"Quillory.qix"_s);
    {
        TMainForm form(journal.root());
        form.OpenEntry(sj(u"メモ"_s));
        // The text is unsaved when the form goes away, so only shutdown can have written it to the
        // file.
        entryWindows(form).first()->Memo->insertPlainText(u"残す"_s);
    }
    QCOMPARE(journal.errors, QStringList{u"ファイル Quillory.qix を作成できません."_s});
    QCOMPARE(journal.read(u"メモ.TXT"_s), sj(u"残す"_s));
    QVERIFY(journal.read(u"Quillory.ini"_s).startsWith("[Application]\r\nLastday=2000/11/20\r\n"));
}

// An error raised while a signal is handled is shown as a message, and the form keeps working: the
// next valid size is stored without a second message.
void TestStartUp::handlerErrorReachesBoxAndProgramGoesOn()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    form.FontSizeEdit->setText(u"abc"_s);
    QCOMPARE(journal.errors, QStringList{u"'abc' は整数ではありません."_s});
    form.FontSizeEdit->setText(u"14"_s);
    QCOMPARE(journal.errors.size(), 1);
    QCOMPARE(journal.read(u"Quillory.ini"_s), "[Memo]\r\nFontSize=14\r\n"_ba);
}

void TestStartUp::badFilesLoseNothing_data()
{
    // The files found at start-up.
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<qint64>("iniSize"); // > 0: a sparse settings file of that size instead
    QTest::addColumn<QByteArray>("entry");
    // What must hold after a start and a shutdown.
    QTest::addColumn<int>("left"); // the window's left edge; -1: where the system puts it
    QTest::addColumn<QByteArrayList>("iniHolds"); // lines the settings file still holds
    QTest::addColumn<qint64>("iniSizeAfter"); // the settings file's size; -1: written anew
    QTest::addColumn<int>("errors"); // error boxes shown
    QTest::addColumn<bool>("indexKeptBeside"); // the index's bytes copied to Quillory-1.qix

    // The product is unsigned and wraps around, which is well defined and gives the same bytes in
    // each run. For i = 0 the byte is 0, so the noise begins with a NUL.
    QByteArray noise;
    for (int i = 0; i < 20000; ++i)
        noise += char((i * 2654435761u) >> 13);
    QByteArray manyRoots;
    for (int i = 0; i < 200000; ++i)
        manyRoots += "x\r\n";
    const QByteArray lastday = "[Application]\r\nLastday=2000/11/19\r\n"_ba;
    // Shutdown writes the day it ran on.
    const QByteArray today = "Lastday=2000/11/20\r\n"_ba;
    const QByteArrayList noiseLines = noise.split('\n');
    // 65 MiB, 68157440 bytes. The test sets only the file's length, so no buffer of that size is
    // needed to create it.
    const qint64 huge = qint64(65) * 1024 * 1024;

    // Each row: the files, then what must hold afterwards.
    // clang-format off
    QTest::newRow("binary settings")
        << QByteArray() << lastday + noise << qint64(0) << QByteArray()
        << -1 << noiseLines + QByteArrayList{today} << qint64(-1) << 0 << false;
    // Keys before the first section header belong to no section: Left=5 must not move the window,
    // yet both lines stay in the file.
    QTest::newRow("settings without sections")
        << QByteArray() << "Left=5\r\nWidth=3\r\n"_ba << qint64(0) << QByteArray()
        << -1 << QByteArrayList{"Left=5\r\n", "Width=3\r\n", today} << qint64(-1) << 0 << false;
    // Start-up writes the font size back in its own form; shutdown writes
    // the day and the geometry.
    QTest::newRow("hand-edited settings")
        << QByteArray() << "  [ Window ]  \r\n  Left = 40 \r\n; note\r\n[Memo]\r\nFontSize=\"12\"\r\n"_ba << qint64(0)
        << QByteArray()
        << 40 << QByteArrayList{"  [ Window ]  \r\n", "; note\r\n", "[Memo]\r\n", "FontSize=12\r\n", today}
        << qint64(-1) << 0 << false;
    // Too big to read: left as it is, and the failed write says so.
    QTest::newRow("huge settings")
        << QByteArray() << QByteArray() << huge << QByteArray()
        << -1 << QByteArrayList() << huge << 1 << false;
    // A NUL: the tree holds only what comes before it.
    QTest::newRow("binary index")
        << noise << lastday << qint64(0) << QByteArray()
        << -1 << QByteArrayList{today} << qint64(-1) << 0 << true;
    // Many equal labels: the index must be read completely and come back with the same number of
    // nodes.
    QTest::newRow("200 000 roots")
        << manyRoots << lastday << qint64(0) << QByteArray()
        << -1 << QByteArrayList{today} << qint64(-1) << 0 << false;
    QTest::newRow("one 5 MB line")
        << QByteArray(5 * 1024 * 1024, 'a') << lastday << qint64(0) << QByteArray()
        << -1 << QByteArrayList{today} << qint64(-1) << 0 << false;
    // The day change opens this entry. As nobody edits it, its bytes must stay as they are.
    QTest::newRow("binary entry")
        << QByteArray() << lastday << qint64(0) << noise
        << -1 << QByteArrayList{today} << qint64(-1) << 0 << false;
    // clang-format on
}

// Runs a whole session on bad input: start, day change, show, shutdown. Afterwards it checks
// settings, index and entry in turn for anything lost.
void TestStartUp::badFilesLoseNothing()
{
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, ini);
    QFETCH(qint64, iniSize);
    QFETCH(QByteArray, entry);
    QFETCH(int, left);
    QFETCH(QByteArrayList, iniHolds);
    QFETCH(qint64, iniSizeAfter);
    QFETCH(int, errors);
    QFETCH(bool, indexKeptBeside);
    int systemLeft = 0;
    {
        JournalFolder plain;
        // The temporary form is destroyed at the end of this statement, while its folder still
        // exists.
        systemLeft = TMainForm(plain.root()).frameGeometry().x();
    }
    JournalFolder journal;
    if (!index.isEmpty())
        journal.write(u"Quillory.qix"_s, index);
    if (iniSize > 0) {
        QFile f(journal.path(u"Quillory.ini"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(iniSize));
    } else if (!ini.isEmpty()) {
        journal.write(u"Quillory.ini"_s, ini);
    }
    if (!entry.isEmpty())
        journal.write(u"2000年11月20日.TXT"_s, entry);
    {
        TMainForm form(journal.root());
        StartUp::dayChangeCheck(form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.frameGeometry().x(), left >= 0 ? left : systemLeft);
    }

    // Settings: what was there is still there, or the file was not touched.
    const QByteArray after = journal.read(u"Quillory.ini"_s);
    // Looks for each line anywhere in the file, so shutdown may add keys and sections around the
    // old ones.
    for (const QByteArray &line : iniHolds)
        QVERIFY2(after.contains(line), line.constData());
    if (iniSizeAfter >= 0)
        QCOMPARE(QFileInfo(journal.path(u"Quillory.ini"_s)).size(), iniSizeAfter);
    QCOMPARE(journal.errors.size(), errors);

    // Index: every node it held is saved again (beside today's new ones),
    // and a file read only in part is also kept whole beside it.
    QHash<QByteArray, int> count;
    for (const TreeFile::Node &n : TreeFile::parse(journal.read(u"Quillory.qix"_s)).nodes)
        ++count[n.text];
    for (const TreeFile::Node &n : TreeFile::parse(index).nodes)
        QVERIFY2(count[n.text]-- > 0, n.text.constData());
    QCOMPARE(journal.exists(u"Quillory-1.qix"_s), indexKeptBeside);
    if (indexKeptBeside)
        QCOMPARE(journal.read(u"Quillory-1.qix"_s), index);

    // The entry was not changed, so it was not written (and none was made).
    QCOMPARE(journal.read(u"2000年11月20日.TXT"_s), entry.isEmpty() ? "<missing>"_ba : entry);
}

// Supplies main() with an application object for the widgets. The moc include below is needed
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
