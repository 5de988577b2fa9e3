/*
 * Opens entries through a TMainForm on a JournalFolder, edits them by keys, paste, input-method
 * events or direct calls, lets the windows go, and compares the bytes left on disk. The form turns
 * a date or a title into a TMemoForm, whose Memo takes the text and whose modified state decides
 * whether going away writes the file. Several tests delete the window instead of closing it, since
 * its destructor saves too. A closed window disappears only once events have run, so those tests
 * wait on a QPointer before they read the file. The last test needs no window and checks the
 * colours of the difference view.
 */
#include "tests/gui/GuiHelpers.h"
#include "tests/support/JournalFolder.h"
#include "tests/support/OtherProgram.h"

#include "app/FMain.h"
#include "entries/DifferenceView.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "entries/core/EntryFiles.h"
#include "platform/Cp932.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QTest>

#include <QPalette>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <memory>

#include <sys/stat.h>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// An edit as the user makes one: it marks the text modified.
void retype(MemoEdit *memo, const QString &text)
{
    // Inserting over a selection is an ordinary undoable edit. Setting the whole text with Qt's
    // setPlainText would reset the undo history and leave the text unmodified, and an unmodified
    // window writes nothing.
    memo->selectAll();
    memo->insertPlainText(text);
}

// The three places of one day's entry, in the order they are searched: the journal folder, the
// month folder, the month folder inside the year folder. A new entry is saved by the opposite
// rule, into the deepest of these folders that exists.
const QString Day = u"2000年11月20日.TXT"_s;
const QString InMonth = u"11月/2000年11月20日.TXT"_s;
const QString InYear = u"2000年/11月/2000年11月20日.TXT"_s;

// What stands at a path: a file replaced by a save is a new file.
ino_t inodeOf(const QString &path)
{
    // A path that cannot be examined gives 0, so a file that has vanished compares unequal to the
    // inode it had before.
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_ino;
}

// The contrast of two colours as WCAG weighs it: 1 (none) to 21.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        // Undoes the gamma of one channel given as 0 to 1. Small values lie on a straight line,
        // the others on a power curve. The weights below add up to 1, so white has luminance 1 and
        // black 0.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White and
    // black give (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What is done to an open entry whose file holds "saved".
enum class Act { Type, Undo, SaveKey, ChangeOutside, TakeRecovered };
using Acts = QList<Act>;

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data only fills the table for its
// namesake, which then runs once for each row with a fresh folder and form.
class TestEntryWindow final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typeAndClose();
    void unchangedWindowWritesNothing();
    void clearedTextWritesEmptyFile();
    void openingAgainBringsWindowForward();
    void loadAndSavePlaces_data();
    void loadAndSavePlaces();
    void titleThatIsNoDate();
    void titleThatNamesNoFile_data();
    void titleThatNamesNoFile();
    void emptyTitle();
    void lineEndsOnlyChangeWithText();
    void fileThatIsNoTextSurvives();
    void hugeFileIsLeftAlone();
    void refusesCharactersTheFileCannotHold();
    void jisVariantsAreStored();
    void shutdownSavesEveryWindow();
    void fileOfDataIsNoticedAndKept_data();
    void fileOfDataIsNoticedAndKept();
    void captionMarksUnsavedText_data();
    void captionMarksUnsavedText();
    void differenceColoursRead_data();
    void differenceColoursRead();
};

void TestEntryWindow::typeAndClose()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    form.show();
    // Keyboard focus exists only in an active window, and the keys below go to whatever widget has
    // the focus.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenDateEntry(QDate(2000, 11, 20));
    // Unlike first(), value(0) yields null for an empty list, so a form that opened nothing fails
    // the check below instead of crashing.
    TMemoForm *entry = entryWindows(form).value(0);
    QVERIFY(entry);
    QCOMPARE(entry->Year, 2000);
    QCOMPARE(entry->Month, 11);
    QCOMPARE(entry->FileName(), Day);
    QTRY_COMPARE(QApplication::focusWidget(), entry->Memo);

    // The keys go to the focus widget rather than to entry->Memo, which proves that a person can
    // type straight after opening an entry.
    QTest::keyClicks(QApplication::focusWidget(), u"abc"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), u"d\te"_s);
    // The pointer becomes null when the window is destroyed. That happens some time after close()
    // returns, and reading the file earlier could miss the save.
    QPointer<TMemoForm> closing = entry;
    entry->close();
    QTRY_VERIFY(closing.isNull());
    // Return is stored as CR LF, and the tab stays a tab.
    QCOMPARE(journal.read(Day), "abc\r\nd\te"_ba);
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryWindow::unchangedWindowWritesNothing()
{
    JournalFolder journal;
    journal.write(InMonth, "old"_ba);
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    form.OpenDateEntry(QDate(2000, 11, 21));
    // One window goes by its destructor, the other by close(), so both ways out are shown to write
    // nothing. The 20th was loaded from the month folder, the 21st has no file at all.
    delete entryWindows(form).first();
    QPointer<TMemoForm> closing = entryWindows(form).first();
    closing->close();
    QTRY_VERIFY(closing.isNull());
    QCOMPARE(journal.read(InMonth), "old"_ba);
    // The entry of the 20th must not be copied to the first place, and the empty window of the
    // 21st must not leave an empty file.
    QVERIFY(!journal.exists(Day));
    QVERIFY(!journal.exists(u"2000年11月21日.TXT"_s));
}

void TestEntryWindow::clearedTextWritesEmptyFile()
{
    JournalFolder journal;
    journal.write(Day, "text"_ba);
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    QTest::keyClick(entry->Memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(entry->Memo, Qt::Key_Delete);
    delete entry;
    // Text that was emptied by an edit is a change like others: the old bytes have to go, unlike
    // in a window that was empty from the start.
    QCOMPARE(journal.read(Day), QByteArray());
}

void TestEntryWindow::openingAgainBringsWindowForward()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *first = entryWindows(form).first();
    // The text in the window and the file now differ. Opening the entry a second time must neither
    // read the file again nor lose the typed text.
    first->Memo->insertPlainText(u"unsaved"_s);
    journal.write(Day, "changed on disk"_ba);
    form.OpenDateEntry(QDate(2001, 1, 5));
    QCOMPARE(form.ClientArea->activeSubWindow()->windowTitle(), u"2001年1月5日"_s);
    // The first window was opened by date and is asked for by title here, so both routes have to
    // arrive at the same window. The count stays at 2.
    form.OpenEntry(sj(u"2000年11月20日"_s));
    QCOMPARE(entryWindows(form).size(), 2);
    QCOMPARE(form.ClientArea->activeSubWindow(), first);
    QCOMPARE(first->Memo->text(), u"unsaved"_s);
    QVERIFY(first->Memo->modified());
    QCOMPARE(MemoForm, entryWindows(form).last());
}

void TestEntryWindow::loadAndSavePlaces_data()
{
    // Folders are made before the form opens, and each listed file holds its own path as text, so
    // the text in the window tells which file was read.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("loadedFrom"); // empty: nothing loaded
    QTest::addColumn<QString>("savedTo");

    const QString month = u"11月"_s, year = u"2000年/11月"_s;
    // With nothing loaded, the folders decide where the new file goes: none gives the journal
    // folder, the month folder alone gives InMonth, and both give InYear.
    QTest::newRow("nothing anywhere") << QStringList{} << QStringList{} << QString() << Day;
    QTest::newRow("month folder, no file") << QStringList{month} << QStringList{} << QString() << InMonth;
    QTest::newRow("both folders, no file") << QStringList{month, year} << QStringList{} << QString() << InYear;
    // With a file loaded, the text returns to the place it came from. If several exist, the search
    // stops at the first, so Day hides the other two.
    QTest::newRow("file in folder") << QStringList{} << QStringList{InMonth} << InMonth << InMonth;
    QTest::newRow("third place") << QStringList{} << QStringList{InYear} << InYear << InYear;
    QTest::newRow("first place wins") << QStringList{} << QStringList{Day, InMonth, InYear} << Day << Day;
    // Text read from the working directory goes back there even though the
    // folders exist; otherwise the next opening would show the old text.
    QTest::newRow("loaded file beats folders") << QStringList{month, year} << QStringList{Day} << Day << Day;
}

void TestEntryWindow::loadAndSavePlaces()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QString, loadedFrom);
    QFETCH(QString, savedTo);
    JournalFolder journal;
    for (const QString &f : folders)
        journal.mkdir(f);
    for (const QString &f : files)
        journal.write(f, sj(f));

    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    QCOMPARE(entry->Memo->text(), loadedFrom.isEmpty() ? QString() : loadedFrom);
    // Without a loaded file the name is still the plain Day, even in rows where a folder exists
    // and the text ends up inside it. The place of a new file is settled when it is saved.
    QCOMPARE(entry->FileName(), loadedFrom.isEmpty() ? Day : loadedFrom);
    QVERIFY(!entry->Memo->modified());
    // An edit is needed here, because the destructor below writes only modified text.
    retype(entry->Memo, u"new"_s);
    delete entry;

    QCOMPARE(journal.read(savedTo), "new"_ba);
    // Files in the other places must still hold their own paths, so a save touches one place only.
    for (const QString &f : files) {
        if (f != savedTo)
            QCOMPARE(journal.read(f), sj(f));
    }
    // The next opening finds what was saved.
    form.OpenDateEntry(QDate(2000, 11, 20));
    QCOMPARE(entryWindows(form).first()->Memo->text(), u"new"_s);
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryWindow::titleThatIsNoDate()
{
    JournalFolder journal;
    journal.mkdir(u"11月"_s);
    // This title has a year and a month but no day. The file in the month folder is a decoy:
    // folders count only for full dates, so it is neither read nor written to.
    journal.write(u"11月/2000年11月.TXT"_s, "not looked at"_ba);
    TMainForm form(journal.root());
    form.OpenEntry(sj(u"2000年11月"_s));
    TMemoForm *entry = entryWindows(form).first();
    // Year and Month stay 0 together, although the title begins with a readable year and month.
    QCOMPARE(entry->Year, 0);
    QCOMPARE(entry->Month, 0);
    QCOMPARE(entry->Memo->text(), QString());
    retype(entry->Memo, u"month note"_s);
    delete entry;
    QCOMPARE(journal.read(u"2000年11月.TXT"_s), "month note"_ba);
}

void TestEntryWindow::titleThatNamesNoFile_data()
{
    QTest::addColumn<QByteArray>("title");

    // Each of these titles would lead out of the journal folder, into a sub-folder, or to a name
    // with a character that is not accepted. The second names a file that the test really creates,
    // so it is refused for its form and not because nothing is there.
    QTest::newRow("leaves the folder") << "../outside"_ba;
    QTest::newRow("sub-folder") << sj(u"11月/2000年11月20日"_s);
    QTest::newRow("backslash") << "a\\b"_ba;
    QTest::newRow("control character") << "a\x07"_ba;
}

void TestEntryWindow::titleThatNamesNoFile()
{
    QFETCH(QByteArray, title);
    JournalFolder journal;
    journal.mkdir(u"11月"_s);
    journal.write(u"11月/2000年11月20日.TXT"_s, "in folder"_ba);
    TMainForm form(journal.root());
    form.OpenEntry(title);
    TMemoForm *entry = entryWindows(form).first();
    QCOMPARE(entry->Memo->text(), QString());
    // Said at once, before anything is typed that could not be kept.
    QVERIFY(entry->isReadOnly());
    // The form is never shown, so isVisible() would be false in any case. isVisibleTo() asks
    // whether the label would appear if the entry did.
    QVERIFY(entry->NoticeLabel->isVisibleTo(entry));
    // The title is held as code page 932 bytes, and the notice has to show it decoded.
    QVERIFY(entry->NoticeLabel->text().contains(Cp932::decode(title)));
    QTest::keyClicks(entry->Memo, u"typed"_s);
    QCOMPARE(entry->Memo->text(), QString());
    delete entry;
    QVERIFY(journal.errors.isEmpty());
    QCOMPARE(journal.read(u"11月/2000年11月20日.TXT"_s), "in folder"_ba);
    // Listed while the form is still alive, because its shutdown writes Quillory.ini into this
    // folder.
    QCOMPARE(QDir(journal.path(u"."_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"11月"_s});
    // Nor beside it.
    QCOMPARE(QDir(journal.path(u".."_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"journal"_s});
}

void TestEntryWindow::emptyTitle()
{
    JournalFolder journal;
    // Adding the extension to an empty title would give this name. The file exists so that reading
    // it by mistake would show up as text in the window.
    journal.write(u".TXT"_s, "hidden"_ba);
    TMainForm form(journal.root());
    form.OpenEntry(QByteArray());
    TMemoForm *entry = entryWindows(form).first();
    QCOMPARE(entry->Memo->text(), QString());
    // An empty name means that the window has no file, so there is nothing it could load or save.
    QCOMPARE(entry->FileName(), QString());
    QVERIFY(entry->isReadOnly());
    QVERIFY(entry->NoticeLabel->isVisibleTo(entry));
    QTest::keyClicks(entry->Memo, u"x"_s);
    QCOMPARE(entry->Memo->text(), QString());
    delete entry;
    QCOMPARE(journal.read(u".TXT"_s), "hidden"_ba);
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryWindow::lineEndsOnlyChangeWithText()
{
    JournalFolder journal;
    // One line end of each kind: LF, CR, and LF again at the end. The window shows them alike, but
    // closing it unedited must leave the bytes as they are.
    journal.write(Day, "a\nb\rc\n"_ba);
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    delete entryWindows(form).first();
    QCOMPARE(journal.read(Day), "a\nb\rc\n"_ba);

    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    // A loaded text may have its cursor at the start, and the new letter belongs at the end.
    entry->Memo->moveCursor(QTextCursor::End);
    entry->Memo->insertPlainText(u"d"_s);
    delete entry;
    // Once the text is edited, the whole file is written with CR LF, including the lines that were
    // not touched.
    QCOMPARE(journal.read(Day), "a\r\nb\r\nc\r\nd"_ba);
}

void TestEntryWindow::fileThatIsNoTextSurvives()
{
    JournalFolder journal;
    // Among the bytes are a NUL and 0x81 followed by 0xFF, which is no double-byte character of
    // code page 932. An edit elsewhere must bring them all back, with only the exclamation mark
    // added.
    const QByteArray bytes = "head\0\x81\xff\xed\x40 tail"_ba;
    journal.write(Day, bytes);
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    entry->Memo->moveCursor(QTextCursor::End);
    entry->Memo->insertPlainText(u"!"_s);
    delete entry;
    QCOMPARE(journal.read(Day), bytes + "!");
}

void TestEntryWindow::hugeFileIsLeftAlone()
{
    JournalFolder journal;
    {
        // The inner block closes the file before the form opens it.
        QFile f(journal.path(Day));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that has to be refused.
        QVERIFY(f.resize(EntryFiles::MaxEditableBytes + 1)); // sparse: costs no disk
    }
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    QVERIFY(entry->Memo->isReadOnly());
    // A placeholder shows only while the memo is empty, so the refused file's name appears where
    // its text would have been.
    QVERIFY(entry->Memo->placeholderText().contains(Day));
    QTest::keyClicks(entry->Memo, u"typed"_s);
    QVERIFY(!entry->Memo->modified());
    delete entry;
    QCOMPARE(QFileInfo(journal.path(Day)).size(), EntryFiles::MaxEditableBytes + 1);
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryWindow::refusesCharactersTheFileCannotHold()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    MemoEdit *memo = entry->Memo;

    QTest::keyClicks(memo, u"ok"_s);
    // The key code is 0 and the event carries only its text, as with a character that has no key
    // of its own.
    QKeyEvent hangul(QEvent::KeyPress, 0, Qt::NoModifier, u"한"_s);
    QApplication::sendEvent(memo, &hangul);
    QCOMPARE(memo->text(), u"ok"_s);
    QVERIFY(memo->lastRefusal().contains(u"한"_s));

    // The first three characters could be stored and only the last cannot. The paste is refused as
    // a whole, so the memo never receives a part of it.
    QApplication::clipboard()->setText(u"絵文字\U0001F600"_s);
    memo->paste();
    QCOMPARE(memo->text(), u"ok"_s);
    QVERIFY(memo->lastRefusal().contains(u"\U0001F600"_s));

    // Text committed by an input method reaches the editor as neither a key nor a paste, so the
    // check has to hold on this third way in as well.
    QInputMethodEvent commit;
    commit.setCommitString(u"é"_s);
    QApplication::sendEvent(memo, &commit);
    QCOMPARE(memo->text(), u"ok"_s);

    // A refusal does not block the memo: text that the file can hold is still accepted afterwards.
    QApplication::clipboard()->setText(u"日記"_s);
    memo->paste();
    QCOMPARE(memo->text(), u"ok日記"_s);
    delete entry;
    QCOMPARE(journal.read(Day), sj(u"ok日記"_s));
}

void TestEntryWindow::jisVariantsAreStored()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    QInputMethodEvent commit;
    // The wave dash U+301C and the minus sign U+2212 are the JIS forms. Windows maps the same two
    // codes to U+FF5E and U+FF0D, so a strict table would refuse what is committed here.
    commit.setCommitString(u"1\u301C2\u2212"_s);
    QApplication::sendEvent(entry->Memo, &commit);
    delete entry;
    // The literal is split because a hexadecimal escape takes every hex digit that follows, and
    // the 2 would become part of \x60.
    QCOMPARE(journal.read(Day), "1\x81\x60"
                                "2\x81\x7c"_ba);
}

void TestEntryWindow::shutdownSavesEveryWindow()
{
    JournalFolder journal;
    {
        // The end of this block destroys the form with its windows still open, and that is the
        // shutdown under test.
        TMainForm form(journal.root());
        form.OpenDateEntry(QDate(2000, 11, 20));
        form.OpenEntry("bad/title"_ba);
        form.OpenDateEntry(QDate(2000, 11, 21));
        for (TMemoForm *entry : entryWindows(form)) {
            // The title is read before the text goes in. Afterwards it would carry the mark for
            // unsaved text, and the expected bytes below would not match.
            if (!entry->isReadOnly())
                retype(entry->Memo, u"text of "_s + entry->windowTitle());
        }
    }
    QCOMPARE(journal.read(Day), sj(u"text of 2000年11月20日"_s));
    QCOMPARE(journal.read(u"2000年11月21日.TXT"_s), sj(u"text of 2000年11月21日"_s));
    QVERIFY(journal.errors.isEmpty()); // the window that names no file took no text
    QVERIFY(journal.exists(u"Quillory.ini"_s));
}

// A file whose bytes are no text (a picture under a day's name) is shown
// with a word about it, and is left as it is unless the person edits it.
void TestEntryWindow::fileOfDataIsNoticedAndKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("noticed");

    // The _ba literal takes its length from the compiler, so the NUL bytes inside do not cut it
    // short.
    QByteArray picture = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1F\xF3\xFF"_ba;
    // Adds 64 different bytes: 11, 48, 85 and so on, wrapping at 256, so that the eighth is 270 -
    // 256 = 14.
    for (int i = 0; i < 64; ++i)
        picture.append(char(i * 37 + 11));
    const QByteArray withNul = sj(u"今日は晴れ\r\n"_s) + '\0' + "tail"_ba;

    // The notice depends on the bytes and not on the edit: a single NUL in otherwise readable text
    // is enough, and plain Japanese text gets none.
    QTest::newRow("picture, closed") << picture << false << true;
    QTest::newRow("NUL in text, closed") << withNul << false << true;
    QTest::newRow("NUL in text, edited") << withNul << true << true;
    QTest::newRow("text, closed") << sj(u"今日は晴れ\r\n"_s) << false << false;
}

void TestEntryWindow::fileOfDataIsNoticedAndKept()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, edited);
    QFETCH(bool, noticed);
    JournalFolder journal;
    journal.write(Day, bytes);
    // Taken before the form opens the file. A save puts a new file in its place, so an equal inode
    // at the end shows that nothing was written, which equal bytes alone could not.
    const ino_t before = inodeOf(journal.path(Day));
    TMainForm form(journal.root());
    form.show();
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).value(0);
    QVERIFY(entry);
    // isVisible() is meaningful here because the form has been shown.
    QCOMPARE(entry->NoticeLabel->isVisible(), noticed);
    if (noticed) {
        QCOMPARE(
            entry->NoticeLabel->text(),
            u"%1 は文章ではないデータ（画像など）のファイルのようです。読めない部分も含めてそのまま表示しています。"
            u"ここで書き換えない限り、ファイルには手を加えません。"_s.arg(Day));
    }
    if (edited) {
        entry->Memo->moveCursor(QTextCursor::End);
        entry->Memo->insertPlainText(u"!"_s);
    }
    QPointer<TMemoForm> closing = entry;
    entry->close();
    QTRY_VERIFY(closing.isNull());
    QCOMPARE(journal.read(Day), edited ? bytes + "!" : bytes);
    // Not even written again with the same bytes.
    if (!edited)
        QCOMPARE(inodeOf(journal.path(Day)), before);
    QVERIFY(journal.errors.isEmpty());
}

// The caption carries the mark while the text holds changes its file does
// not have, whatever brought them or took them away.
void TestEntryWindow::captionMarksUnsavedText_data()
{
    QTest::addColumn<Acts>("acts");
    QTest::addColumn<bool>("unsaved");

    // The mark follows the difference between text and file, not the mere fact of an edit: undoing
    // the only change takes it away again.
    QTest::newRow("opened") << Acts{} << false;
    QTest::newRow("typed") << Acts{Act::Type} << true;
    QTest::newRow("typed, undone") << Acts{Act::Type, Act::Undo} << false;
    QTest::newRow("typed, saved with Ctrl+S") << Acts{Act::Type, Act::SaveKey} << false;
    // The file now has the typed letter and the undone text no longer does, so going back to the
    // older text counts as a change.
    QTest::newRow("typed, saved, undone") << Acts{Act::Type, Act::SaveKey, Act::Undo} << true;
    QTest::newRow("typed, saved, typed") << Acts{Act::Type, Act::SaveKey, Act::Type} << true;
    QTest::newRow("changed outside, read again") << Acts{Act::ChangeOutside} << false;
    // Reading the file again is itself an undoable step. Undo brings back the former text while
    // the file holds the other program's.
    QTest::newRow("changed outside, read again, undone") << Acts{Act::ChangeOutside, Act::Undo} << true;
    // Unsaved typing is not replaced by what another program wrote, so the mark stays.
    QTest::newRow("typed, changed outside") << Acts{Act::Type, Act::ChangeOutside} << true;
    QTest::newRow("recovered text taken") << Acts{Act::TakeRecovered} << true;
}

void TestEntryWindow::captionMarksUnsavedText()
{
    QFETCH(Acts, acts);
    QFETCH(bool, unsaved);
    JournalFolder journal;
    journal.write(Day, "saved"_ba);
    TMainForm form(journal.root());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).value(0);
    QVERIFY(entry);
    QTRY_COMPARE(QApplication::focusWidget(), entry->Memo);
    for (const Act act : acts) {
        // Each case ends in continue, which moves on to the next act. Only a value without a case
        // leaves the switch and reaches QFAIL.
        switch (act) {
        case Act::Type:
            QTest::keyClicks(entry->Memo, u"x"_s);
            continue;
        case Act::Undo:
            QTest::keyClick(entry->Memo, Qt::Key_Z, Qt::ControlModifier);
            continue;
        case Act::SaveKey:
            QTest::keyClick(entry->Memo, Qt::Key_S, Qt::ControlModifier);
            continue;
        case Act::ChangeOutside:
            OtherProgram::replaceByRename(journal.path(Day), "theirs"_ba);
            // The check is called directly, so the test does not depend on when a change on disk
            // would be noticed.
            entry->checkDisk();
            continue;
        case Act::TakeRecovered:
            entry->takeRecoveredText(u"recovered"_s);
            continue;
        }
        QFAIL("an act this test does not know");
    }
    QCOMPARE(entry->document()->isUnsaved(), unsaved);
    QCOMPARE(entry->windowTitle(), unsaved ? u"2000年11月20日（未保存）"_s : u"2000年11月20日"_s);
    // Maximised, the entry's caption is shown in the main window's.
    QVERIFY(form.windowTitle().contains(entry->windowTitle()));
    // Leaves the memo unmodified, so that the window has no edit to save when the form goes down.
    entry->Memo->setModified(false);
}

// Removed and added lines stand apart from each other and from the
// unchanged ones, and their text keeps the palette's contrast, light or
// dark.
void TestEntryWindow::differenceColoursRead_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");

    QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("dark") << QColor(0x1e, 0x1e, 0x1e) << QColor(0xe6, 0xe6, 0xe6);
    // A base between light and dark with black text. Its channels are unequal, so the colours
    // cannot be tuned to neutral backgrounds only.
    QTest::newRow("grey") << QColor(0xd4, 0xd0, 0xc8) << QColor(Qt::black);
}

void TestEntryWindow::differenceColoursRead()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QPalette palette;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    const QColor removed = DifferenceView::removedColour(palette);
    const QColor added = DifferenceView::addedColour(palette);
    for (const QColor &line : {removed, added}) {
        // WCAG asks for at least 4.5 for text of normal size. The failing colour is printed, as
        // the loop covers both.
        QVERIFY2(contrast(line, text) >= 4.5, qPrintable(line.name()));
        // The sum of the three channel differences. On a white base, a line of 255, 235, 235 gives
        // 0 + 20 + 20 = 40 and just passes.
        const int apart =
            qAbs(line.red() - base.red()) + qAbs(line.green() - base.green()) + qAbs(line.blue() - base.blue());
        QVERIFY2(apart >= 40, qPrintable(line.name()));
    }
    // Told apart by hue: red against green.
    QVERIFY(removed.red() > removed.green());
    QVERIFY(added.green() > added.red());
}

QTEST_MAIN(TestEntryWindow)
#include "tst_entrywindow.moc"
