/*
 * Drives the main form's editing aids through key presses, text changes and menu actions:
 * templates on the function keys, font size, word wrap, window arrangement, the about box and
 * closing. A test may first write Quillory.ini, then builds a TMainForm on the folder, usually
 * opens an entry, acts, and compares both the editor and the settings file. The settings file is
 * the shared state: a change is stored in it at once, and windows opened later take their settings
 * from it. Exact comparisons of the file happen while the form is alive, because its shutdown adds
 * further keys.
 */
#include "tests/gui/GuiHelpers.h"
#include "tests/gui/ModalAnswer.h"
#include "tests/support/JournalFolder.h"

#include "about/FAbout.h"
#include "app/FMain.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "platform/Cp932.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// Relies on the entry just opened being the active subwindow. The editor belongs to that window,
// so the pointer is good only as long as the window exists.
MemoEdit *openEntry(TMainForm &form, QDate date)
{
    form.OpenDateEntry(date);
    return qobject_cast<TMemoForm *>(form.ClientArea->activeSubWindow())->Memo;
}

} // namespace

// The slots run in the order of declaration, and each builds its own folder and form, so none
// depends on what another one stored.
class TestViewCommands final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storeAndInsertTemplate();
    void templateFilledWithToday_data();
    void templateFilledWithToday();
    void templateKeys_data();
    void templateKeys();
    void shiftReleasedFirstInserts();
    void templateUndoesAsOneStep_data();
    void templateUndoesAsOneStep();
    void templateRoundTrip_data();
    void templateRoundTrip();
    void longTemplateInsertsFirst2047Bytes();
    void unwritableSettingsLeaveEditorAlone();

    void fontSizeTypedKeyByKey();
    void fontSizeText_data();
    void fontSizeText();
    void clearedFontSizeComplainsOnce();
    void wordWrap();

    void arrangeWindows();
    void closeAndAbout();
};

// Shift with a function key stores the selection, and the key alone inserts it, in another window
// and also after a restart.
void TestViewCommands::storeAndInsertTemplate()
{
    JournalFolder journal;
    {
        TMainForm form(journal.root());
        MemoEdit *first = openEntry(form, QDate(2000, 11, 20));
        first->setPlainText(u"今日は 2000年11月20日 です"_s);
        QTextCursor c = first->textCursor();
        // The four characters 今日は and a blank come first, so the date covers positions 4 to 15,
        // which is 11 characters.
        c.setPosition(4);
        c.setPosition(15, QTextCursor::KeepAnchor);
        first->setTextCursor(c);
        QTest::keyClick(first, Qt::Key_F3, Qt::ShiftModifier);
        // The key number in the file is 112 for F1 and counts up from there, so F3 is 114.
        QCOMPARE(journal.read(u"Quillory.ini"_s), "[Input]\r\n114="_ba + sj(u"2000年11月20日"_s) + "\r\n");
        // Storing a template only reads the editor and must not mark the entry as changed.
        QVERIFY(!first->modified());

        MemoEdit *second = openEntry(form, QDate(2000, 11, 21));
        QTest::keyClicks(second, u"ab"_s);
        QTest::keyClick(second, Qt::Key_Left);
        QTest::keyClick(second, Qt::Key_F3);
        QCOMPARE(second->text(), u"a2000年11月20日b"_s);
        // The caret stood at 1 between a and b; 11 inserted characters bring it to 12, just behind
        // the template.
        QCOMPARE(second->textCursor().position(), 12);
        QVERIFY(second->modified());
    }
    // The first form is gone by now, so the template can only come from the settings file.
    TMainForm form(journal.root());
    MemoEdit *after = openEntry(form, QDate(2000, 11, 22));
    QTest::keyClick(after, Qt::Key_F3);
    QCOMPARE(after->text(), u"2000年11月20日"_s);
    QVERIFY(journal.errors.isEmpty());
}

// Placeholders are filled in on insertion, without leading zeros (January is 1), as often as they
// occur, and only in lower case.
void TestViewCommands::templateFilledWithToday_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("inserted");

    QTest::newRow("title of the day") << u"$year年$month月$day日"_s << QDate(2001, 1, 5) << u"2001年1月5日"_s;
    QTest::newRow("today, not the entry's day")
        << u"$year年$month月$day日"_s << QDate(2000, 11, 20) << u"2000年11月20日"_s;
    QTest::newRow("twice $day, once $year") << u"$day/$day $year"_s << QDate(2000, 11, 20) << u"20/20 2000"_s;
    QTest::newRow("other case is no placeholder") << u"$Year $YEAR"_s << QDate(2000, 11, 20) << u"$Year $YEAR"_s;
}

void TestViewCommands::templateFilledWithToday()
{
    QFETCH(QString, stored);
    QFETCH(QDate, today);
    QFETCH(QString, inserted);
    // The folder is given its own "today", while the entry opened below is for 3 March 1999. A
    // date taken from the entry would fail in each row that has a placeholder.
    JournalFolder journal(today);
    // 120 is F9, by the same count from 112 for F1.
    journal.write(u"Quillory.ini"_s, "[Input]\r\n120="_ba + sj(stored) + "\r\n");
    TMainForm form(journal.root());
    MemoEdit *memo = openEntry(form, QDate(1999, 3, 3));
    QTest::keyClick(memo, Qt::Key_F9);
    QCOMPARE(memo->text(), inserted);
}

// F1 and F12 are the ends of the range, 112 and 123. Only Shift changes what the key does; Ctrl
// and Alt still insert.
void TestViewCommands::templateKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");

    QTest::newRow("F1") << int(Qt::Key_F1) << Qt::KeyboardModifiers() << u"[one]sel"_s;
    QTest::newRow("F12") << int(Qt::Key_F12) << Qt::KeyboardModifiers() << u"[twelve]sel"_s;
    QTest::newRow("Ctrl+F1 inserts") << int(Qt::Key_F1) << Qt::KeyboardModifiers(Qt::ControlModifier) << u"[one]sel"_s;
    QTest::newRow("Alt+F1 inserts") << int(Qt::Key_F1) << Qt::KeyboardModifiers(Qt::AltModifier) << u"[one]sel"_s;
    // A key without a stored template must leave the selection in place and not replace it with
    // nothing.
    QTest::newRow("F2 has none") << int(Qt::Key_F2) << Qt::KeyboardModifiers() << u"ab sel"_s;
    QTest::newRow("F13") << int(Qt::Key_F13) << Qt::KeyboardModifiers() << u"ab sel"_s;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << u"ab sel"_s;
}

void TestViewCommands::templateKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    JournalFolder journal;
    const QByteArray ini = "[Input]\r\n112=[one]\r\n123=[twelve]\r\n"_ba;
    journal.write(u"Quillory.ini"_s, ini);
    TMainForm form(journal.root());
    MemoEdit *memo = openEntry(form, QDate(2000, 11, 20));
    memo->setPlainText(u"ab sel"_s);
    QTextCursor c = memo->textCursor();
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    memo->setTextCursor(c); // "ab " is selected and is replaced
    QTest::keyClick(memo, Qt::Key(key), modifiers);
    QCOMPARE(memo->text(), text);
    // No row uses Shift, so none may change the file.
    QCOMPARE(journal.read(u"Quillory.ini"_s), ini);
}

// What counts is whether Shift is down when the function key is released. Here it is already up,
// so the key inserts although it was pressed with Shift.
void TestViewCommands::shiftReleasedFirstInserts()
{
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, "[Input]\r\n114=T\r\n"_ba);
    TMainForm form(journal.root());
    MemoEdit *memo = openEntry(form, QDate(2000, 11, 20));
    QTest::keyPress(memo, Qt::Key_Shift);
    QTest::keyPress(memo, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyRelease(memo, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyRelease(memo, Qt::Key_F3);
    QCOMPARE(memo->text(), u"T"_s);
    // Nothing was selected, so a store by mistake would have changed the value T.
    QCOMPARE(journal.read(u"Quillory.ini"_s), "[Input]\r\n114=T\r\n"_ba);
}

// A template replaces the selection as one step of the undo history: Ctrl+Z
// gives the replaced lines back, and what was typed before stays undoable.
void TestViewCommands::templateUndoesAsOneStep_data()
{
    QTest::addColumn<bool>("select"); // the two typed lines selected, else the caret at the end
    QTest::addColumn<QString>("inserted");
    QTest::newRow("replacing two selected lines") << true << u"early\n[one]"_s;
    QTest::newRow("at the caret") << false << u"early\nline one\nline two[one]"_s;
}

// Types three lines, inserts a template, then goes two steps back and two steps forward through
// the history.
void TestViewCommands::templateUndoesAsOneStep()
{
    QFETCH(bool, select);
    QFETCH(QString, inserted);
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, "[Input]\r\n112=[one]\r\n"_ba);
    TMainForm form(journal.root());
    MemoEdit *memo = openEntry(form, QDate(2000, 11, 20));
    QTest::keyClicks(memo, u"early"_s);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, u"line one"_s);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, u"line two"_s);
    const QString typed = memo->text();
    QCOMPARE(typed, u"early\nline one\nline two"_s);
    if (select) {
        QTextCursor c = memo->textCursor();
        // "early" and its line break take positions 0 to 5, so 6 is the start of the second line.
        c.setPosition(6);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        memo->setTextCursor(c);
    }
    QTest::keyClick(memo, Qt::Key_F1);
    QCOMPARE(memo->text(), inserted);
    QVERIFY(memo->modified());

    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo->text(), typed);
    // The typing before it is still in the history.
    QVERIFY(memo->document()->isUndoAvailable());
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    // How much typing one step takes back is left to Qt. The test asks only that the text gets
    // shorter and is still a beginning of what was typed.
    QVERIFY2(memo->text().size() < typed.size() && typed.startsWith(memo->text()), qPrintable(memo->text()));
    // And both come back.
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(memo->text(), typed);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(memo->text(), inserted);
}

// These are texts that a plain key=value line would damage: line breaks, blanks at the ends, and
// enclosing quotes. An empty selection must also come back as empty.
void TestViewCommands::templateRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("several lines") << u"朝\n昼\n\n夜"_s;
    QTest::newRow("ends in a line break") << u"一行目\n"_s;
    QTest::newRow("blanks at the ends") << u"  indented  "_s;
    QTest::newRow("quoted") << u"\"quoted\""_s;
    QTest::newRow("single quotes and a tab") << u"'\tx'"_s;
    QTest::newRow("empty") << QString();
}

// Stores the text with Shift+F5, checks the form of the file, and inserts it again with F5.
void TestViewCommands::templateRoundTrip()
{
    QFETCH(QString, text);
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, "; hand-written\r\n[Input]\r\n113=plain value\r\n"_ba);
    TMainForm form(journal.root());
    MemoEdit *memo = openEntry(form, QDate(2000, 11, 20));
    memo->setPlainText(text);
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_F5, Qt::ShiftModifier);
    // Every line of the file stays a well-formed entry.
    const QList<QByteArray> lines = journal.read(u"Quillory.ini"_s).split('\n');
    // A line break written as it is would leave a line without an equals sign. The lines are split
    // at the line feed only, so the last piece is empty and is skipped.
    for (const QByteArray &line : lines) {
        if (!line.isEmpty() && !line.startsWith(';') && !line.startsWith('['))
            QVERIFY2(line.contains('='), line.constData());
    }
    // Emptied first, so that the text compared below can only come from the template.
    memo->clear();
    QTest::keyClick(memo, Qt::Key_F5);
    QCOMPARE(memo->text(), text);
    memo->clear();
    QTest::keyClick(memo, Qt::Key_F2);
    // A value written by hand, without any special form, must still be read as it stands beside a
    // stored one.
    QCOMPARE(memo->text(), u"plain value"_s);
}

// Insertion stops after 2047 bytes of the value. Each x is one byte, so 2047 of the 3000
// characters arrive.
void TestViewCommands::longTemplateInsertsFirst2047Bytes()
{
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, "[Input]\r\n112="_ba + QByteArray(3000, 'x') + "\r\n");
    TMainForm form(journal.root());
    MemoEdit *memo = openEntry(form, QDate(2000, 11, 20));
    QTest::keyClick(memo, Qt::Key_F1);
    QCOMPARE(memo->text(), QString(2047, u'x'));
}

// When the template cannot be stored, the user sees one message, and text, change mark and file
// stay as they were.
void TestViewCommands::unwritableSettingsLeaveEditorAlone()
{
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, "[Input]\r\n112=old\r\n"_ba);
    TMainForm form(journal.root());
    MemoEdit *memo = openEntry(form, QDate(2000, 11, 20));
    memo->setPlainText(u"abc"_s);
    memo->selectAll();
    // The file is made read-only after the form is built, so start-up is not affected and the
    // failure comes from the key press.
    QFile::setPermissions(journal.path(u"Quillory.ini"_s), QFileDevice::ReadOwner);
    QTest::keyClick(memo, Qt::Key_F1, Qt::ShiftModifier);
    QCOMPARE(journal.errors,
             QStringList{QDir::toNativeSeparators(journal.path(u"Quillory.ini"_s)) + u" に書き込めません."_s});
    QCOMPARE(memo->text(), u"abc"_s);
    QVERIFY(!memo->modified());
    QCOMPARE(journal.read(u"Quillory.ini"_s), "[Input]\r\n112=old\r\n"_ba);
}

// Each key press is a complete change: typing 12 passes through size 1, which is stored and
// applied before the 2 arrives.
void TestViewCommands::fontSizeTypedKeyByKey()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    MemoEdit *memo = openEntry(form, QDate(2000, 11, 20));
    QTest::keyClick(form.FontSizeEdit, Qt::Key_1);
    QCOMPARE(journal.read(u"Quillory.ini"_s), "[Memo]\r\nFontSize=1\r\n"_ba);
    QCOMPARE(memo->font().pointSize(), 1);
    QTest::keyClick(form.FontSizeEdit, Qt::Key_2);
    QCOMPARE(journal.read(u"Quillory.ini"_s), "[Memo]\r\nFontSize=12\r\n"_ba);
    QCOMPARE(memo->font().pointSize(), 12);
    // Windows opened later take the size from the settings.
    QCOMPARE(openEntry(form, QDate(2000, 11, 21))->font().pointSize(), 12);
    QVERIFY(journal.errors.isEmpty());
}

// Blanks are accepted before the number but not behind it, and both $ and 0x mark hexadecimal. The
// stored value is always plain decimal.
void TestViewCommands::fontSizeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("stored"); // empty: a conversion error

    QTest::newRow("leading space") << u" 12"_s << "12"_ba;
    QTest::newRow("trailing space") << u"12 "_s << QByteArray();
    QTest::newRow("dollar hex") << u"$10"_s << "16"_ba;
    QTest::newRow("0x hex") << u"0x10"_s << "16"_ba;
    QTest::newRow("leading zero") << u"012"_s << "12"_ba;
    QTest::newRow("zero") << u"0"_s << "0"_ba;
    QTest::newRow("negative") << u"-5"_s << "-5"_ba;
    QTest::newRow("words") << u"big"_s << QByteArray();
}

void TestViewCommands::fontSizeText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, stored);
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, "[Memo]\r\nFontSize=9\r\n"_ba);
    TMainForm form(journal.root());
    MemoEdit *memo = openEntry(form, QDate(2000, 11, 20));
    // Setting the text takes the same path as typing, because the line edit reports both as a
    // changed text.
    form.FontSizeEdit->setText(text);
    // After a failed conversion the old size stays in the file and in the editor, while the typed
    // text stays in the box so that it can be corrected.
    if (stored.isEmpty()) {
        QCOMPARE(journal.errors, QStringList{u"'%1' は整数ではありません."_s.arg(text)});
        QCOMPARE(journal.read(u"Quillory.ini"_s), "[Memo]\r\nFontSize=9\r\n"_ba);
        QCOMPARE(memo->font().pointSize(), 9);
        QCOMPARE(form.FontSizeEdit->text(), text);
        return;
    }
    QVERIFY(journal.errors.isEmpty());
    QCOMPARE(journal.read(u"Quillory.ini"_s), "[Memo]\r\nFontSize="_ba + stored + "\r\n");
    const int size = stored.toInt();
    // A positive size is in points, 0 goes back to the default font for the editor, and a negative
    // size gives a font measured in pixels.
    if (size > 0)
        QCOMPARE(memo->font().pointSize(), size);
    else if (size == 0)
        QCOMPARE(memo->font(), QApplication::font(memo));
    else
        QVERIFY(memo->font().pixelSize() > 0);
}

// Emptying the box is an error because '' is no number. Typing a valid digit afterwards must store
// it and bring no second message.
void TestViewCommands::clearedFontSizeComplainsOnce()
{
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, "[Memo]\r\nFontSize=12\r\n"_ba);
    TMainForm form(journal.root());
    form.FontSizeEdit->selectAll();
    QTest::keyClick(form.FontSizeEdit, Qt::Key_Delete);
    QCOMPARE(journal.errors, QStringList{u"'' は整数ではありません."_s});
    QTest::keyClick(form.FontSizeEdit, Qt::Key_9);
    QCOMPARE(journal.errors.size(), 1);
    QCOMPARE(journal.read(u"Quillory.ini"_s), "[Memo]\r\nFontSize=9\r\n"_ba);
}

// The menu item sets its mark, the setting and the open windows together. It must also work with
// no window open.
void TestViewCommands::wordWrap()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    QCOMPARE(form.WordWrapViewMenuItem->text(), u"折り返し(&W)"_s);
    form.WordWrapViewMenuItem->trigger(); // no window open: the mark and the setting
    QVERIFY(form.WordWrapViewMenuItem->isChecked());
    QCOMPARE(journal.read(u"Quillory.ini"_s), "[Memo]\r\nWordWrap=1\r\n"_ba);

    MemoEdit *memo = openEntry(form, QDate(2000, 11, 20));
    // This window was opened after the switch, so it took the wrap mode from the setting.
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QTest::keyClicks(memo, u"unsaved"_s);

    form.WordWrapViewMenuItem->trigger();
    QVERIFY(!form.WordWrapViewMenuItem->isChecked());
    QCOMPARE(journal.read(u"Quillory.ini"_s), "[Memo]\r\nWordWrap=0\r\n"_ba);
    // An open window follows the switch at once; its unsaved text and its change mark must survive
    // that.
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->text(), u"unsaved"_s);
    QVERIFY(memo->modified());
    // Deleting the entry window saves its changed text, so the file is complete without the main
    // form being closed.
    delete entryWindows(form).first();
    QCOMPARE(journal.read(u"2000年11月20日.TXT"_s), "unsaved"_ba);
}

// Tiling stacks the windows at full width with the active one at the top; cascading offsets each
// from the one before it by the same diagonal step.
void TestViewCommands::arrangeWindows()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    form.resize(900, 700);
    // The client area is measured below, so the form has to be on screen and laid out first.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.TileWindowMenuItemClick(); // nothing open: nothing happens
    for (int d = 1; d <= 3; ++d)
        openEntry(form, QDate(2000, 11, d));
    form.TileWindowMenuItem->trigger();
    const QRect area = form.ClientArea->viewport()->rect();
    const QList<TMemoForm *> windows = entryWindows(form);
    for (TMemoForm *w : windows) {
        QVERIFY(!w->isMaximized());
        QCOMPARE(w->geometry().width(), area.width());
        // A third of the height need not be a whole number, so one pixel of difference is allowed.
        QVERIFY(qAbs(w->geometry().height() - area.height() / 3) <= 1);
    }
    QCOMPARE(form.ClientArea->activeSubWindow()->geometry().top(), 0); // the active one on top
    form.CascadeWindowMenuItem->trigger();
    const QPoint step = windows[1]->geometry().topLeft() - windows[0]->geometry().topLeft();
    QVERIFY(step.x() > 0 && step.x() == step.y());
    QCOMPARE(windows[2]->geometry().topLeft() - windows[1]->geometry().topLeft(), step);
    // The third window was opened last and is active; arranging must not pass that on to another
    // one.
    QCOMPARE(form.ClientArea->activeSubWindow(), windows[2]);
}

// Opens the about box from the menu and closes it with its own button, then closes the main form
// with an unsaved entry open.
void TestViewCommands::closeAndAbout()
{
    JournalFolder journal;
    TAboutForm about;
    // The menu item shows the dialog through this global pointer. It points to a local object, so
    // it is cleared again at the end of the test.
    AboutForm = &about;
    TMainForm form(journal.root());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QString shown;
    const auto isAbout = [&](QWidget *dialog) { return dialog == &about; };
    // Must be in place before the menu item is triggered, since the dialog is modal and has to be
    // answered while it is up. The title is read at that moment, and the checks follow after it
    // has closed.
    ModalAnswer answer(isAbout, [&](QWidget *) {
        shown = about.windowTitle();
        QTest::mouseClick(about.CloseButton, Qt::LeftButton);
    });
    form.AboutMenuItem->trigger();
    QVERIFY2(answer.wait(), qPrintable(answer.failure()));
    QCOMPARE(shown, u"Quilloryのバージョン情報"_s);
    QVERIFY(!about.isVisible());
    QCOMPARE(about.Label->text(), u"Quillory Version1.11.1"_s);
    QCOMPARE(about.CloseButton->text(), u"閉じる(&C)"_s);
    QCOMPARE(about.size(), QSize(312, 213));

    MemoEdit *memo = openEntry(form, QDate(2000, 11, 20));
    // Leaves an unsaved change, the case in which closing might be expected to ask.
    QTest::keyClicks(memo, u"x"_s);
    form.CloseMenuItem->trigger(); // no question asked
    QVERIFY(!form.isVisible());
    AboutForm = nullptr;
}

// Provides main() and runs the slots; the generated moc code has to follow the class because the
// class is visible in this source file only.
QTEST_MAIN(TestViewCommands)
#include "tst_viewcommands.moc"
