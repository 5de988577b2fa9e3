// The main window from the keyboard: Enter on the tree, Tab and the Alt
// keys, the Window menu's list and keys; and what helps a new person: the
// hint in the empty frame, the calendar's header, the guide and the
// overview of the templates.
#include "tests/gui/GuiHelpers.h"
#include "tests/gui/ModalAnswer.h"
#include "tests/support/JournalFolder.h"

#include "about/GuideWindow.h"
#include "app/DatePicker.h"
#include "app/DateTreeView.h"
#include "app/FMain.h"
#include "app/core/TreeNodes.h"
#include "entries/FMemo.h"
#include "entries/KeptVersionsBar.h"
#include "entries/MemoEdit.h"
#include "entries/OutsideChangeBar.h"
#include "entries/TemplateWindow.h"
#include "platform/Cp932.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMultiMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <memory>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// A journal folder with a main window shown and active on it, which the tests below start from.
// Its helpers turn the window's state into plain texts, so that a test can compare a whole list at
// once and see order, count and wording together.
class Journal final
{
public:
    // The index has to be in the folder before the form is built on it. An empty argument writes
    // no index file at all, which is not the same as writing an empty one.
    explicit Journal(const QByteArray &index = {})
    {
        if (!index.isEmpty())
            folder.write(u"Quillory.qix"_s, index);
        form = std::make_unique<TMainForm>(folder.root());
        form->resize(900, 600);
        form->show();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // keyboard tests can only begin once this one is.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCoreApplication::processEvents();
    }

    // Goes down one level for each label and compares it with the text the tree shows, so {2000年,
    // 11月, 21日} ends at the day. Returns null when a label matches nothing at its level, and for
    // an empty path. Among siblings with the same text the last one is taken.
    TreeNode *node(const QStringList &path) const
    {
        TreeNode *found = nullptr;
        const auto *siblings = &treeNodes(*form)->roots();
        for (const QString &label : path) {
            found = nullptr;
            for (const auto &n : *siblings) {
                if (treeNodes(*form)->shown(n.get()) == label)
                    found = n.get();
            }
            if (!found)
                return nullptr;
            siblings = &found->children;
        }
        return found;
    }

    // Puts the keyboard's mark on the node as the arrow keys would, which
    // selects it and opens nothing.
    void markWithKeyboard(TreeNode *node) const
    {
        form->TreeView->setFocus(Qt::TabFocusReason);
        form->TreeView->setCurrentIndex(treeNodes(*form)->indexOf(node));
        QCoreApplication::processEvents();
    }

    // The titles are held as Cp932 bytes and decoded here, so that tests can compare them with
    // ordinary strings. An empty list means that no entry window is open.
    QStringList titles() const
    {
        QStringList out;
        for (TMemoForm *f : entryWindows(*form))
            out.append(Cp932::decode(f->Title()));
        return out;
    }

    // Empty when no window is active in the frame, or when the active one is not an entry window.
    QString activeTitle() const
    {
        auto *active = qobject_cast<TMemoForm *>(form->ClientArea->activeSubWindow());
        return active ? Cp932::decode(active->Title()) : QString();
    }

    // The Window menu's lines below its commands, as it shows them when
    // opened, with the checked one marked.
    QStringList windowList() const
    {
        QMenu *menu = form->WindowMenuItem;
        // popup() returns at once, where exec() would wait for a choice. The events are then
        // processed so that the menu is really open when its lines are read.
        menu->popup(form->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::processEvents();
        QStringList lines;
        bool below = false;
        // The commands come first, so lines are collected only after the "close all" item has been
        // passed. A checked line gets "* " and the others two spaces, as in "* &3 2000年11月21日".
        for (QAction *a : menu->actions()) {
            if (a == form->CloseAllWindowMenuItem) {
                below = true;
                continue;
            }
            if (below && !a->isSeparator())
                lines.append((a->isChecked() ? u"* "_s : u"  "_s) + a->text());
        }
        menu->hide();
        return lines;
    }

    // Finds a line of the window list by its object name, counted from 1. Null when there is no
    // item of that number.
    QAction *windowListItem(int number) const
    {
        return form->WindowMenuItem->findChild<QAction *>(u"WindowListMenuItem%1"_s.arg(number));
    }

    // The order of these two matters: members are destroyed in reverse, so the form goes first,
    // while its folder is still there.
    JournalFolder folder;
    std::unique_ptr<TMainForm> form;
};

// The tabs give the depth: one year, one month in it and two days in that month. Tests that need
// nodes in the tree start from this.
const QByteArray Index = sj(u"2000年\r\n\t11月\r\n\t\t20日\r\n\t\t21日\r\n"_s);
const QString Day = u"2000年11月20日"_s;

// The hint is looked for inside the viewport of the frame that holds the entry windows. Null when
// there is none.
QLabel *startHint(const TMainForm &form)
{
    return form.ClientArea->viewport()->findChild<QLabel *>(u"StartHintLabel"_s);
}

} // namespace

// Each test builds a Journal of its own, so open windows, files and the reported errors that are
// counted do not carry over from one test to the next.
class TestKeyboard final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyOnTreeOpensAsClick_data();
    void keyOnTreeOpensAsClick();
    void arrowKeysOpenNothing();
    void enterWhileRenamingCommits();
    void tabOrder();
    void accessKeys_data();
    void accessKeys();
    void noTwoControlsShareAnAltKey();
    void windowList();
    void windowListActivates();
    void closeAllSavesAndKeepsFailures();
    void windowKeys_data();
    void windowKeys();
    void calendarHeaderYearFirst();
    void startHintFollowsWindows();
    void guideOpens();
    void templateOverviewRoundTrip();
    void templateOverviewRefusesWhatCannotBeKept();
};

void TestKeyboard::keyOnTreeOpensAsClick_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QDate>("picker");

    const QDate unchanged(2000, 11, 20); // today, where the picker starts
    QTest::newRow("Enter on a day") << int(Qt::Key_Return) << QStringList{u"2000年"_s, u"11月"_s, u"21日"_s}
                                    << u"2000年11月21日"_s << QDate(2000, 11, 21);
    QTest::newRow("keypad Enter on a day") << int(Qt::Key_Enter) << QStringList{u"2000年"_s, u"11月"_s, u"21日"_s}
                                           << u"2000年11月21日"_s << QDate(2000, 11, 21);
    QTest::newRow("Space on a day") << int(Qt::Key_Space) << QStringList{u"2000年"_s, u"11月"_s, u"21日"_s}
                                    << u"2000年11月21日"_s << QDate(2000, 11, 21);
    // A month or a year names no single day, so its entry opens but the date picker keeps the date
    // it had.
    QTest::newRow("Enter on a month") << int(Qt::Key_Return) << QStringList{u"2000年"_s, u"11月"_s} << u"2000年11月"_s
                                      << unchanged;
    QTest::newRow("Enter on a year") << int(Qt::Key_Return) << QStringList{u"2000年"_s} << u"2000年"_s << unchanged;
}

void TestKeyboard::keyOnTreeOpensAsClick()
{
    QFETCH(int, key);
    QFETCH(QStringList, path);
    QFETCH(QString, title);
    QFETCH(QDate, picker);

    Journal j(Index);
    // Opens the branches first, so that the month and day rows are on screen when the keyboard's
    // mark is put on them.
    j.form->TreeView->expandAll();
    TreeNode *node = j.node(path);
    QVERIFY(node);
    j.markWithKeyboard(node);
    // Marking the node must not have opened anything, or the key press below would prove nothing.
    QVERIFY(j.titles().isEmpty());
    // Qt reports the Enter of the keypad with KeypadModifier, so that row sends it as a real key
    // would. The tree has to accept this modifier, although it leaves Ctrl+Enter alone in
    // arrowKeysOpenNothing.
    QTest::keyClick(j.form->TreeView, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(j.titles(), QStringList{title});
    QCOMPARE(j.form->DateTimePicker->date(), picker);
    // The focus may move only when later events are handled, so this waits for it instead of
    // checking once.
    QTRY_COMPARE(QApplication::focusWidget(), entryWindows(*j.form).first()->Memo);

    // Again on the same node brings the same window forward.
    j.markWithKeyboard(node);
    QTest::keyClick(j.form->TreeView, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(j.titles(), QStringList{title});
}

void TestKeyboard::arrowKeysOpenNothing()
{
    Journal j(Index);
    j.form->TreeView->expandAll();
    j.markWithKeyboard(j.node({u"2000年"_s}));
    // From the year, Down twice reaches the month and the 20日, and Up goes back to the month. The
    // mark so passes over nodes that Enter would open.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left})
        QTest::keyClick(j.form->TreeView, key);
    QVERIFY(j.titles().isEmpty());
    // Enter with a modifier is left to the tree.
    QTest::keyClick(j.form->TreeView, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(j.titles().isEmpty());
}

void TestKeyboard::enterWhileRenamingCommits()
{
    Journal j(Index);
    j.form->TreeView->expandAll();
    // The same pointer is read again after the edit, so a rename has to change the node in place
    // and not replace it.
    TreeNode *node = j.node({u"2000年"_s, u"11月"_s, u"20日"_s});
    j.markWithKeyboard(node);
    QTest::keyClick(j.form->TreeView, Qt::Key_F2);
    // The tree creates this line edit as its child when F2 starts the rename; finding none means
    // that the edit did not begin.
    auto *editor = j.form->TreeView->findChild<QLineEdit *>();
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    editor->setText(u"20日 (晴れ)"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(treeNodes(*j.form)->shown(node), u"20日 (晴れ)"_s);
    QVERIFY2(j.titles().isEmpty(), "the Enter that ends the edit opened the entry");

    // The next Enter, on the renamed node, opens what its labels spell.
    QTRY_VERIFY(j.form->TreeView->hasFocus());
    QTest::keyClick(j.form->TreeView, Qt::Key_Return);
    QCOMPARE(j.titles(), QStringList{u"2000年11月20日 (晴れ)"_s});
}

void TestKeyboard::tabOrder()
{
    Journal j(Index);
    j.form->OpenDateEntry(QDate(2000, 11, 20));
    j.form->SpeedButton->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), j.form->SpeedButton);

    // The button is only the starting point and is not in the list. The entry's text comes last,
    // so Tab has to lead out of the tree into the open entry window.
    const QList<QWidget *> expected{j.form->DateTimePicker, j.form->FontSizeEdit, j.form->SearchEdit, j.form->TreeView,
                                    entryWindows(*j.form).first()->Memo};
    QList<QWidget *> reached;
    QWidget *at = j.form->SpeedButton;
    // The date field steps through its year, month and day before the
    // focus leaves it, so a control may take a few presses.
    for (int presses = 0; presses < 20 && reached.size() < expected.size(); ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        // A press counts only when the focus has left the last control and has not merely gone to
        // a widget inside it, so several presses within the date field add one item. The limit of
        // 20 presses ends the loop with a short list, and a failed comparison, if the focus gets
        // stuck.
        if (now != at && !(at && at->isAncestorOf(now))) {
            // The date field may hand its focus to an inner widget. That widget is recorded as the
            // date picker itself, so the list can be compared with the controls by name.
            reached.append(now == j.form->DateTimePicker->focusProxy() ? j.form->DateTimePicker : now);
            at = now;
        }
    }
    QCOMPARE(reached, expected);
}

void TestKeyboard::accessKeys_data()
{
    // The second column is the object name that accessKeys looks up in the form, so renaming a
    // control there means changing its row here.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("control");

    QTest::newRow("Alt+D the date picker") << int(Qt::Key_D) << u"DateTimePicker"_s;
    QTest::newRow("Alt+Z the font size") << int(Qt::Key_Z) << u"FontSizeEdit"_s;
    QTest::newRow("Alt+S the search field") << int(Qt::Key_S) << u"SearchEdit"_s;
    QTest::newRow("Alt+L the tree") << int(Qt::Key_L) << u"TreeView"_s;
    QTest::newRow("Alt+E the entry window") << int(Qt::Key_E) << u"Memo"_s;
}

void TestKeyboard::accessKeys()
{
    QFETCH(int, key);
    QFETCH(QString, control);

    Journal j(Index);
    j.form->OpenDateEntry(QDate(2000, 11, 21));
    // Pressed from somewhere else each time: the toolbar's button, or the
    // tree for the button's own row.
    QWidget *start = control == u"TreeView"_s ? static_cast<QWidget *>(j.form->SpeedButton) : j.form->TreeView;
    // The tree's own row begins on the button, since a start that already is the target would pass
    // even if the key did nothing.
    start->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), start);
    QTest::keyClick(start, Qt::Key(key), Qt::AltModifier);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QWidget *target = j.form->findChild<QWidget *>(control);
    // The entry's text is taken from the open entry window itself and not from the search by name.
    if (control == u"Memo"_s)
        target = entryWindows(*j.form).first()->Memo;
    QVERIFY(target);
    // A control made of several widgets may keep the focus in one of its parts, so a widget inside
    // the target counts as reaching it.
    QVERIFY2(focus == target || target->isAncestorOf(focus),
             qPrintable(u"the keyboard is in "_s + focus->objectName()));
}

// Two controls of one window on the same Alt key make the key do nothing
// (Qt takes it as ambiguous): the menus, the toolbar's keys and the
// buttons an entry window shows in its bars must all differ.
void TestKeyboard::noTwoControlsShareAnAltKey()
{
    Journal j(Index);
    j.form->OpenDateEntry(QDate(2000, 11, 21));
    TMemoForm *entry = entryWindows(*j.form).first();
    // The bars are brought up by hand because only visible buttons are looked at below; while they
    // are hidden, their access keys would escape the check.
    entry->ChangeBar->showFor(u"2000年11月21日.TXT"_s);
    entry->VersionsBar->showCount(1, false);
    QCoreApplication::processEvents();

    // From each key to the texts or names of everything that claims it. A multimap keeps every
    // claim, so a clash shows as a key with more than one value.
    QMultiMap<QString, QString> owners;
    // mnemonic() reads the letter after the "&", so a text with "&B" gives Alt+B. A text without
    // one gives an empty sequence, which is left out, or all such texts would seem to clash.
    const auto own = [&](const QKeySequence &key, const QString &owner) {
        if (!key.isEmpty())
            owners.insert(key.toString(), owner);
    };
    for (QAction *menu : j.form->menuBar()->actions())
        own(QKeySequence::mnemonic(menu->text()), menu->text());
    for (QShortcut *shortcut : j.form->findChildren<QShortcut *>()) {
        // Only the keys with Alt and no other modifier can meet a mnemonic. Disabled shortcuts are
        // passed over.
        if (shortcut->isEnabled() && shortcut->key()[0].keyboardModifiers() == Qt::AltModifier)
            own(shortcut->key(), shortcut->objectName());
    }
    for (QAbstractButton *button : j.form->findChildren<QAbstractButton *>()) {
        // Buttons in other windows do not compete for the key, and neither do those that are
        // hidden at the moment.
        if (button->window() == j.form.get() && button->isVisibleTo(j.form.get()))
            own(QKeySequence::mnemonic(button->text()), button->text());
    }
    for (QLabel *label : j.form->findChildren<QLabel *>()) {
        // A label's "&" works as a key only when the label has a buddy to pass the focus to.
        if (label->buddy() && label->window() == j.form.get())
            own(QKeySequence::mnemonic(label->text()), label->text());
    }
    QVERIFY(owners.contains(u"Alt+B"_s)); // the bars' buttons were looked at
    for (const QString &key : owners.uniqueKeys())
        QVERIFY2(owners.count(key) == 1, qPrintable(key + u": "_s + QStringList(owners.values(key)).join(u", "_s)));
}

void TestKeyboard::windowList()
{
    Journal j(Index);
    QCOMPARE(j.windowList(), QStringList());
    j.form->OpenDateEntry(QDate(2000, 11, 20));
    // The "&" in this title has to appear doubled in the menu, or Qt would take it as the mark of
    // an access key and not show it.
    j.form->OpenEntry(sj(u"旅行&散歩"_s));
    j.form->OpenDateEntry(QDate(2000, 11, 21));
    QCOMPARE(j.windowList(), (QStringList{u"  &1 2000年11月20日"_s, u"  &2 旅行&&散歩"_s, u"* &3 2000年11月21日"_s}));
    // The entry is already open, so no line is added or moved: only the check mark goes from the
    // third line to the first.
    j.form->OpenDateEntry(QDate(2000, 11, 20));
    QCOMPARE(j.windowList(), (QStringList{u"* &1 2000年11月20日"_s, u"  &2 旅行&&散歩"_s, u"  &3 2000年11月21日"_s}));
    // Eight more windows make 3 + 8 = 11. The ninth line is then 12月6日, the last with an access
    // key, since a key is one digit; from 10 on the number stands without "&".
    for (int day = 1; day <= 8; ++day)
        j.form->OpenDateEntry(QDate(2000, 12, day));
    const QStringList lines = j.windowList();
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines.at(8), u"  &9 2000年12月6日"_s);
    QCOMPARE(lines.at(9), u"  10 2000年12月7日"_s);
    QCOMPARE(lines.at(10), u"* 11 2000年12月8日"_s);
}

void TestKeyboard::windowListActivates()
{
    Journal j(Index);
    j.form->OpenDateEntry(QDate(2000, 11, 20));
    j.form->OpenDateEntry(QDate(2000, 11, 21));
    QTest::keyClicks(entryWindows(*j.form).last()->Memo, u"unsaved"_s);
    QCOMPARE(j.activeTitle(), u"2000年11月21日"_s);
    // Called to open the menu and not for its result; the item is then looked up by its name and
    // triggered.
    j.windowList();
    QAction *first = j.windowListItem(1);
    QVERIFY(first);
    first->trigger();
    QCOMPARE(j.activeTitle(), Day);
    QTRY_COMPARE(QApplication::focusWidget(), entryWindows(*j.form).first()->Memo);
    // The other window keeps its typing.
    QCOMPARE(entryWindows(*j.form).last()->Memo->text(), u"unsaved"_s);
    QCOMPARE(j.titles().size(), 2);
}

void TestKeyboard::closeAllSavesAndKeepsFailures()
{
    Journal j(Index);
    j.form->OpenDateEntry(QDate(2000, 11, 20));
    QTest::keyClicks(entryWindows(*j.form).last()->Memo, u"saved"_s);
    // A name longer than the file system takes: its save fails.
    const QString tooLong = u"とても長い題名"_s.repeated(20);
    // The title is 7 × 20 = 140 characters, or 420 bytes in UTF-8, where common Linux file systems
    // allow 255 bytes for a name.
    j.form->OpenEntry(sj(tooLong));
    QTest::keyClicks(entryWindows(*j.form).last()->Memo, u"kept"_s);
    j.form->OpenDateEntry(QDate(2000, 11, 21)); // unchanged: writes nothing

    j.form->CloseAllWindowMenuItem->trigger();
    // One entry is saved and closed, one has nothing to save and closes, and only the one whose
    // save failed stays open, with its text still marked as changed.
    QTRY_COMPARE(j.titles(), QStringList{tooLong});
    QCOMPARE(j.folder.read(Day + u".TXT"_s), "saved"_ba);
    QVERIFY(!j.folder.exists(u"2000年11月21日.TXT"_s));
    QCOMPARE(j.folder.errors.size(), 1);
    TMemoForm *left = entryWindows(*j.form).first();
    QCOMPARE(left->Memo->text(), u"kept"_s);
    QVERIFY(left->Memo->modified());
    left->Memo->setModified(false); // nothing more to try here
}

void TestKeyboard::windowKeys_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<QStringList>("activeAfterEach");
    QTest::addColumn<int>("windowsLeft");

    // Three windows, the last opened active; the keys go round them in
    // the order they were opened (QStringList: what each press makes
    // active). Closing makes the next in that order active.
    const QString d21 = u"2000年11月21日"_s;
    const QString d22 = u"2000年11月22日"_s;
    // The 22日 is active at the start, so going forward comes round to the 20日, then 21日, 22日 and
    // 20日 again.
    QTest::newRow("Ctrl+Tab goes round") << QKeyCombination(Qt::CTRL, Qt::Key_Tab) << QStringList{Day, d21, d22, Day}
                                         << 3;
    // Qt reports Shift+Tab as Key_Backtab, so that is the key to send with Ctrl and Shift. From
    // the 22日 it goes back to 21日 and 20日, then round to 22日.
    QTest::newRow("Ctrl+Shift+Tab goes back round")
        << QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Backtab) << QStringList{d21, Day, d22, d21} << 3;
    // Closing the 22日, the last in the order, makes the first active, just as going forward would.
    QTest::newRow("Ctrl+F4 closes") << QKeyCombination(Qt::CTRL, Qt::Key_F4) << QStringList{Day} << 2;
    QTest::newRow("Ctrl+W closes") << QKeyCombination(Qt::CTRL, Qt::Key_W) << QStringList{Day} << 2;
}

void TestKeyboard::windowKeys()
{
    QFETCH(QKeyCombination, keys);
    QFETCH(QStringList, activeAfterEach);
    QFETCH(int, windowsLeft);

    Journal j(Index);
    for (int day : {20, 21, 22})
        j.form->OpenDateEntry(QDate(2000, 11, day));
    QTRY_COMPARE(QApplication::focusWidget(), entryWindows(*j.form).last()->Memo);
    QStringList active;
    for (int press = 0; press < activeAfterEach.size(); ++press) {
        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
        // Ctrl is let go after each press, so that each one is a whole key stroke of its own and
        // not a further step of one long hold.
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
        QCoreApplication::processEvents();
        active.append(j.activeTitle());
        // Once a window has closed, no more keys are sent; otherwise a longer list of expected
        // titles would close the next window too.
        if (j.titles().size() != 3)
            break;
    }
    QCOMPARE(active, activeAfterEach);
    QCOMPARE(j.titles().size(), windowsLeft);
    // The keys type nothing into the entries.
    for (TMemoForm *form : entryWindows(*j.form))
        QVERIFY(form->Memo->text().isEmpty());
}

void TestKeyboard::calendarHeaderYearFirst()
{
    Journal j;
    j.form->DateTimePicker->setDate(QDate(2024, 6, 3));
    QCalendarWidget *calendar = j.form->DateTimePicker->calendarWidget();
    // The page is set explicitly, so that the header stands at June 2024 whatever page the
    // calendar was on.
    calendar->setCurrentPage(2024, 6);
    auto *year = calendar->findChild<QToolButton *>(u"qt_calendar_yearbutton"_s);
    auto *month = calendar->findChild<QToolButton *>(u"qt_calendar_monthbutton"_s);
    auto *mark = calendar->findChild<QLabel *>(u"YearMarkLabel"_s);
    QVERIFY(year && month && mark);
    // The order is judged by the positions in the layout that holds the month button. The year and
    // its mark have to be in the same layout, since indexOf() gives -1 for a widget that is not
    // there.
    auto *bar = qobject_cast<QHBoxLayout *>(month->parentWidget()->layout());
    QVERIFY(bar);
    QCOMPARE(year->text(), u"2024"_s);
    QCOMPARE(mark->text(), u"年"_s);
    QCOMPARE(month->text(), u"6月"_s);
    QVERIFY(bar->indexOf(year) < bar->indexOf(mark));
    QVERIFY(bar->indexOf(mark) < bar->indexOf(month));
    // The next page keeps the order and the words.
    calendar->showNextMonth();
    QCOMPARE(year->text() + mark->text() + month->text(), u"2024年7月"_s);

    QStringList weekdays;
    QAbstractItemModel *days = calendar->findChild<QAbstractItemView *>(u"qt_calendar_calendarview"_s)->model();
    for (int column = 0; column < days->columnCount(); ++column) {
        const QString name = days->data(days->index(0, column)).toString();
        // Columns without a name in the header row are passed over, so only the seven weekdays are
        // compared, beginning with Sunday.
        if (!name.isEmpty())
            weekdays.append(name);
    }
    QCOMPARE(weekdays, (QStringList{u"日"_s, u"月"_s, u"火"_s, u"水"_s, u"木"_s, u"金"_s, u"土"_s}));
}

void TestKeyboard::startHintFollowsWindows()
{
    Journal j(Index);
    QLabel *hint = startHint(*j.form);
    QVERIFY(hint);
    QTRY_VERIFY(hint->isVisible());
    QVERIFY(hint->text().contains(u"今日の日記"_s));
    // The hint lies over the frame, so it must take neither the focus nor the mouse from what is
    // there.
    QCOMPARE(hint->focusPolicy(), Qt::NoFocus);
    QVERIFY(hint->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(j.form->ClientArea->viewport()->rect().contains(hint->geometry()));

    j.form->OpenDateEntry(QDate(2000, 11, 20));
    j.form->OpenDateEntry(QDate(2000, 11, 21));
    QTRY_VERIFY(!hint->isVisible());
    // A QPointer becomes null when its window is deleted, so the wait below sees the window really
    // gone and not just hidden.
    QPointer<TMemoForm> first = entryWindows(*j.form).first();
    first->close();
    QTRY_VERIFY(first.isNull());
    // Gives a hint that comes back too early the chance to show itself; one window is still open,
    // so it has to stay hidden.
    QCoreApplication::processEvents();
    QVERIFY(!hint->isVisible());
    entryWindows(*j.form).first()->close();
    QTRY_VERIFY(hint->isVisible());
}

void TestKeyboard::guideOpens()
{
    Journal j;
    QList<QAction *> help = j.form->HelpMenuItem->actions();
    QVERIFY(help.indexOf(j.form->GuideMenuItem) >= 0);
    QVERIFY(help.indexOf(j.form->GuideMenuItem) < help.indexOf(j.form->AboutMenuItem));
    j.form->GuideMenuItem->trigger();
    auto *guide = j.form->findChild<GuideWindow *>();
    QVERIFY(guide);
    QTRY_VERIFY(guide->isVisible());
    // Not modal, so the guide can stay open beside the entry a person is writing.
    QVERIFY(!guide->isModal());
    QVERIFY(guide->GuideText->isReadOnly());
    const QString text = guide->GuideText->toPlainText();
    for (const QString &word :
         {u"F1〜F12"_s, u"$year"_s, u"Ctrl+F"_s, u"復旧用のコピー"_s, u"バックアップ"_s, u"名前の変更"_s})
        QVERIFY2(text.contains(word), qPrintable(word));
    // Asked again, the same window comes forward.
    guide->CloseButton->click();
    // Closing must only hide the guide: the same pointer is used again below, and the second call
    // has to find that window and not make another.
    QVERIFY(!guide->isVisible());
    j.form->GuideMenuItem->trigger();
    QCOMPARE(j.form->findChildren<GuideWindow *>().size(), 1);
    QTRY_VERIFY(guide->isVisible());
}

void TestKeyboard::templateOverviewRoundTrip()
{
    Journal j;
    // In this file the key for template n is 111 + n: 112 belongs to edit(1) and 123 to edit(12).
    // The third is present but empty, and the twelfth is missing; both appear empty in the window.
    j.folder.write(u"Quillory.ini"_s, sj(u"[Input]\r\n112=朝 $year年\r\n113=消す\r\n114=\r\n"_s));
    j.form->OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(*j.form).first();

    // The answer has to be ready before the menu item is triggered, because it works on the window
    // while that is open.
    ModalAnswer answer(ModalAnswer::ofType<TemplateWindow>(), [&](QWidget *dialog) {
        auto *window = static_cast<TemplateWindow *>(dialog);
        QCOMPARE(window->edit(1)->toPlainText(), u"朝 $year年"_s);
        QCOMPARE(window->edit(2)->toPlainText(), u"消す"_s);
        QCOMPARE(window->edit(3)->toPlainText(), QString());
        QCOMPARE(window->edit(12)->toPlainText(), QString());
        window->edit(1)->setPlainText(u"一行目\n$month月$day日"_s);
        // setPlainText() leaves a document marked as unchanged, so the mark is set by hand to
        // stand for a person's typing.
        window->edit(1)->document()->setModified(true);
        window->clearButton(2)->click();
        window->edit(12)->setPlainText(u"夜"_s);
        window->edit(12)->document()->setModified(true);
        window->SaveButton->click();
    });
    j.form->TemplatesViewMenuItem->trigger();
    QVERIFY2(answer.wait(), qPrintable(answer.failure()));
    QVERIFY(j.folder.errors.isEmpty());
    // F2 has no template now, F3's empty one was left alone, F12 is new.
    QCOMPARE(j.folder.read(u"Quillory.ini"_s),
             sj(u"[Input]\r\n112=一行目\r\n112.2=$month月$day日\r\n114=\r\n123=夜\r\n"_s));

    // What the window saved is what the keys insert, in a window already open.
    QTest::keyClick(entry->Memo, Qt::Key_F1);
    QTest::keyClick(entry->Memo, Qt::Key_F2);
    QTest::keyClick(entry->Memo, Qt::Key_F12);
    // F1 gives both lines with $month and $day filled in as 11 and 20, the cleared F2 adds
    // nothing, and F12 adds 夜 where the cursor stands, at the end of the second line.
    QCOMPARE(entry->Memo->text(), u"一行目\n11月20日夜"_s);

    // Cancelling writes nothing.
    const QByteArray before = j.folder.read(u"Quillory.ini"_s);
    ModalAnswer cancel(ModalAnswer::ofType<TemplateWindow>(), [&](QWidget *dialog) {
        auto *window = static_cast<TemplateWindow *>(dialog);
        // The two lines, kept under 112 and 112.2 in the file, come back as one text, with the
        // names after "$" still unfilled.
        QCOMPARE(window->edit(1)->toPlainText(), u"一行目\n$month月$day日"_s);
        window->clearButton(1)->click();
        window->CancelButton->click();
    });
    j.form->TemplatesViewMenuItem->trigger();
    QVERIFY2(cancel.wait(), qPrintable(cancel.failure()));
    QCOMPARE(j.folder.read(u"Quillory.ini"_s), before);
    entry->Memo->setModified(false);
}

void TestKeyboard::templateOverviewRefusesWhatCannotBeKept()
{
    Journal j;
    j.folder.write(u"Quillory.ini"_s, "[Input]\r\n112=a\r\n"_ba);
    // The window is never shown; save() is called directly, so that its result can be checked as
    // well as what it reports.
    TemplateWindow window(j.form.get());
    window.edit(1)->setPlainText(u"b"_s);
    window.edit(1)->document()->setModified(true);
    // Cp932 has no code for this character. The change to the first template could be kept by
    // itself, which lets the test see that one refused text holds back the whole save.
    window.edit(5)->setPlainText(u"😀"_s);
    window.edit(5)->document()->setModified(true);
    QVERIFY(!window.save());
    QCOMPARE(j.folder.errors.size(), 1);
    // The message names the key of the text that was refused, F5 for edit(5), so a person can find
    // it among the twelve.
    QVERIFY(j.folder.errors.first().contains(u"F5"_s));
    QCOMPARE(j.folder.read(u"Quillory.ini"_s), "[Input]\r\n112=a\r\n"_ba);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
