/*
 * Drives the journal's main window through its day button, date picker and node tree, then checks
 * which entry windows open, where the picker stands and what the tree holds. Each test builds its
 * own Journal, which may put an index file in a folder before it starts a TMainForm there. The
 * helpers turn the form's state into plain lists and node pointers to compare. Some effects arrive
 * with a later event or paint, so those checks poll with the QTRY macros. Tests that read the
 * saved index destroy the form first.
 */
#include "tests/gui/GuiHelpers.h"
#include "tests/gui/ModalAnswer.h"
#include "tests/support/JournalFolder.h"

#include "app/DatePicker.h"
#include "app/DateTreeView.h"
#include "app/FMain.h"
#include "app/core/TreeNodes.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "platform/Cp932.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// The order is that of entryWindows, and comparisons depend on it: todayButtonTwice expects the
// window opened first to stay first even after it has been brought forward again.
QStringList titles(const TMainForm &form)
{
    QStringList out;
    for (TMemoForm *f : entryWindows(form))
        out.append(f->windowTitle());
    return out;
}

// The node reached from the roots by these labels.
TreeNode *nodeAt(const TMainForm &form, const QStringList &path)
{
    // An empty path leaves this null, so the caller gets no node rather than a root.
    TreeNode *found = nullptr;
    const auto *siblings = &treeNodes(form)->roots();
    for (const QString &label : path) {
        // Reset at each level so that a label with no match gives null, not the parent found one
        // level up. For 2000年, 12月 under an index with just 11月, the year matches and the month
        // ends the search.
        found = nullptr;
        for (const auto &n : *siblings) {
            if (treeNodes(form)->shown(n.get()) == label) {
                // The first match wins when siblings share a label.
                found = n.get();
                break;
            }
        }
        if (!found)
            return nullptr;
        siblings = &found->children;
    }
    return found;
}

// Counts the paints of a widget.
class PaintCounter final : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // An event filter sees events sent to the object it is installed on, so paints of child
        // widgets such as the tree are not counted.
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget, which still paints as usual.
        return false;
    }
};

// What a message box said.
struct BoxSeen
{
    QString text;
    QString title;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class Journal final
{
public:
    explicit Journal(const QByteArray &index = {})
    {
        // The index has to be on disk before the form is built on the folder. With no bytes given,
        // no file is written and the tree starts empty.
        if (!index.isEmpty())
            folder.write(u"Quillory.qix"_s, index);
        form = std::make_unique<TMainForm>(folder.root());
        form->resize(900, 600);
        form->show();
        // Clicks need laid-out rows and sorting needs paints, so the window must really be on
        // screen before a test goes on.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
    }

    void click(TreeNode *node, Qt::MouseButton button = Qt::LeftButton)
    {
        // visualRect is empty for a row under a collapsed parent, which is why tests call
        // expandAll before they click a node below the roots.
        const QRect rect = form->TreeView->visualRect(treeNodes(*form)->indexOf(node));
        QVERIFY(rect.isValid());
        QTest::mouseClick(form->TreeView->viewport(), button, {}, rect.center());
        QCoreApplication::processEvents();
    }

    // Selects the node and starts its in-place editing as the menu does.
    QLineEdit *startEditing(TreeNode *node)
    {
        // The menu command works on the selected node, so the selection has to come first. With
        // nothing selected it opens no editor, as deleteWithoutSelection checks.
        form->TreeView->setCurrentIndex(treeNodes(*form)->indexOf(node));
        form->EditNodeMenuItemClick();
        // The in-place editor is a child of the view while editing runs. The result is null if no
        // editor came up.
        return form->TreeView->findChild<QLineEdit *>();
    }

    void clickEmptySpace()
    {
        // Five pixels above the bottom edge lies below the last row as long as the tree is short;
        // a much longer index would put a node under this point.
        const QRect area = form->TreeView->viewport()->rect();
        QTest::mouseClick(form->TreeView->viewport(), Qt::LeftButton, {}, QPoint(area.width() / 2, area.height() - 5));
        QCoreApplication::processEvents();
    }

    // Declared before the form so that it is destroyed after it: the form writes its index into
    // this folder as it goes away.
    JournalFolder folder;
    std::unique_ptr<TMainForm> form;
};

// Tabs give the depth: one year, one month in it and two days in that, four nodes in all. The
// labels are already in sorted order, and 32日 stands for a label that makes no valid date.
const QByteArray Index = sj(u"2000年\r\n\t11月\r\n\t\t20日\r\n\t\t32日\r\n"_s);

} // namespace

class TestNavigation final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void todayButtonTwice();
    void pickerRunsOnCalendarClose_data();
    void pickerRunsOnCalendarClose();
    void pickerTypedChangeOpensNothing();
    void treeClick_data();
    void treeClick();
    void clickOnEmptySpace();
    void keyboardSelectionOpensNothing();
    void failedOpenLeavesPicker();
    void newNodeMovesAtNextPaint();
    void sortedPaintChangesNothing();
    void sortKeepsEditingAndSelection();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void deleteWithoutSelection();
    void renameInPlace_data();
    void renameInPlace();
    void renameRefusesWhatTheIndexCannotHold();
    void rightClickOffersCommandsWithoutSelecting();
};

void TestNavigation::todayButtonTwice()
{
    Journal j;
    // A date far from today shows later that the button leaves the picker alone.
    j.form->DateTimePicker->setDate(QDate(1999, 1, 1));
    QTest::mouseClick(j.form->SpeedButton, Qt::LeftButton);
    j.form->OpenEntry(sj(u"メモ"_s)); // something else comes forward in between
    QTest::mouseClick(j.form->SpeedButton, Qt::LeftButton);
    // Two titles after three openings: the second press brings the existing window forward instead
    // of making another. The tree likewise gets one year, month and day, with no duplicates.
    QCOMPARE(titles(*j.form), QStringList({u"2000年11月20日"_s, u"メモ"_s}));
    QCOMPARE(j.form->ClientArea->activeSubWindow()->windowTitle(), u"2000年11月20日"_s);
    QCOMPARE(treeLines(*j.form), QStringList({u"2000年"_s, u" 11月"_s, u"  20日"_s}));
    QCOMPARE(treeNodes(*j.form)->shown(j.form->selectedNode()), u"20日"_s);
    QCOMPARE(j.form->DateTimePicker->date(), QDate(1999, 1, 1));
    // Focus moves as events run, so this check polls.
    QTRY_COMPARE(QApplication::focusWidget(), entryWindows(*j.form).first()->Memo);
}

void TestNavigation::pickerRunsOnCalendarClose_data()
{
    QTest::addColumn<bool>("pick");
    QTest::addColumn<QString>("title");
    QTest::newRow("a day picked") << true << u"2001年1月6日"_s;
    // Closing the calendar without a choice still opens the entry for the date already set.
    QTest::newRow("dismissed") << false << u"2001年1月5日"_s;
}

void TestNavigation::pickerRunsOnCalendarClose()
{
    QFETCH(bool, pick);
    QFETCH(QString, title);
    Journal j;
    DatePicker *picker = j.form->DateTimePicker;
    picker->setDate(QDate(2001, 1, 5));
    // Setting the date from code opens nothing; the entry has to come from the calendar closing.
    QVERIFY(entryWindows(*j.form).isEmpty());

    // Open the calendar with the drop-down button, as a person does.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 6, picker->height() / 2));
    QTRY_VERIFY(picker->popup()->isVisible());
    // The calendar may hand its focus to an inner widget, and keys must go to the one that handles
    // them.
    QWidget *calendar =
        picker->calendarWidget()->focusProxy() ? picker->calendarWidget()->focusProxy() : picker->calendarWidget();
    if (pick) {
        // Right moves from the 5th to the 6th, and Return picks that day and closes the calendar.
        QTest::keyClick(calendar, Qt::Key_Right);
        QTest::keyClick(calendar, Qt::Key_Return);
    } else {
        QTest::keyClick(calendar, Qt::Key_Escape);
    }
    QTRY_VERIFY(!picker->popup()->isVisible());
    QTRY_COMPARE(titles(*j.form), QStringList{title});
    // The prefix 2001年1月 is seven characters long, so mid(7) leaves the day label, such as 6日.
    QCOMPARE(treeNodes(*j.form)->shown(j.form->selectedNode()), title.mid(7));
}

void TestNavigation::pickerTypedChangeOpensNothing()
{
    Journal j;
    DatePicker *picker = j.form->DateTimePicker;
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Up);
    QTest::keyClick(picker, Qt::Key_Down);
    // One step up and two down leave the date one step from its start. An equal number of each
    // would end on the starting date and prove nothing about the keys.
    QTest::keyClick(picker, Qt::Key_Down);
    QCoreApplication::processEvents();
    QVERIFY(picker->date() != QDate(2000, 11, 20));
    QVERIFY(entryWindows(*j.form).isEmpty());
    QVERIFY(treeNodes(*j.form)->isEmpty());
}

void TestNavigation::treeClick_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QDate>("picker");

    QTest::newRow("day node") << QStringList{u"2000年"_s, u"11月"_s, u"20日"_s} << u"2000年11月20日"_s
                              << QDate(2000, 11, 20);
    QTest::newRow("month node") << QStringList{u"2000年"_s, u"11月"_s} << u"2000年11月"_s << QDate(1999, 1, 1);
    QTest::newRow("year node") << QStringList{u"2000年"_s} << u"2000年"_s << QDate(1999, 1, 1);
    // The label still makes a title, 2000年11月32日, and opens that file, but the picker stays at
    // 1999 because no such date exists.
    QTest::newRow("edited to 32日") << QStringList{u"2000年"_s, u"11月"_s, u"32日"_s} << u"2000年11月32日"_s
                                    << QDate(1999, 1, 1);
}

void TestNavigation::treeClick()
{
    QFETCH(QStringList, path);
    QFETCH(QString, title);
    QFETCH(QDate, picker);
    Journal j(Index);
    // The file is named after the expected title, so finding its text in the window proves that
    // the right entry was read.
    j.folder.write(title + u".TXT"_s, sj(u"本文"_s));
    j.form->TreeView->expandAll();
    // None of the nodes stands for this date, so a picker that moved can be told from one that was
    // left alone.
    j.form->DateTimePicker->setDate(QDate(1999, 1, 1));
    TreeNode *node = nodeAt(*j.form, path);
    QVERIFY(node);
    j.click(node);
    QCOMPARE(j.form->selectedNode(), node);
    QCOMPARE(titles(*j.form), QStringList{title});
    QCOMPARE(entryWindows(*j.form).first()->Memo->text(), u"本文"_s);
    QCOMPARE(j.form->DateTimePicker->date(), picker);
    QVERIFY(j.folder.errors.isEmpty());
}

void TestNavigation::clickOnEmptySpace()
{
    Journal j(Index);
    j.form->TreeView->expandAll();
    j.clickEmptySpace(); // nothing selected yet: nothing happens
    QVERIFY(entryWindows(*j.form).isEmpty());

    TreeNode *day = nodeAt(*j.form, {u"2000年"_s, u"11月"_s, u"20日"_s});
    j.click(day);
    // With the day's window gone, a window seen after the next click must have been opened by that
    // click.
    delete entryWindows(*j.form).first();
    j.form->DateTimePicker->setDate(QDate(1999, 1, 1));
    j.clickEmptySpace();
    // A click below the rows keeps the selection and acts on the selected node again: its entry
    // opens and the picker moves to its date.
    QCOMPARE(j.form->selectedNode(), day);
    QCOMPARE(titles(*j.form), QStringList{u"2000年11月20日"_s});
    QCOMPARE(j.form->DateTimePicker->date(), QDate(2000, 11, 20));
}

void TestNavigation::keyboardSelectionOpensNothing()
{
    Journal j(Index);
    j.form->TreeView->expandAll();
    j.form->TreeView->setFocus();
    // Selecting a node from code opens no entry either, so the list of windows is still empty when
    // the keys are sent.
    j.form->SelectDateNode(QDate(2000, 11, 20));
    // Down goes from 20日 to 32日 and Up comes back, so the selection really changes twice.
    QTest::keyClick(j.form->TreeView, Qt::Key_Down);
    QTest::keyClick(j.form->TreeView, Qt::Key_Up);
    QCoreApplication::processEvents();
    QVERIFY(j.form->selectedNode());
    QVERIFY(entryWindows(*j.form).isEmpty());
}

void TestNavigation::failedOpenLeavesPicker()
{
    // A title that names no file still opens a window; its date, if any,
    // moves the picker. A label that makes no date leaves the picker alone
    // and shows nothing.
    Journal j(sj(u"2000年\r\n\t11月\r\n\t\t20日 (晴れ)\r\n"_s));
    j.form->TreeView->expandAll();
    j.form->DateTimePicker->setDate(QDate(1999, 1, 1));
    j.click(nodeAt(*j.form, {u"2000年"_s, u"11月"_s, u"20日 (晴れ)"_s}));
    // No file with this title was written, yet a window opens and no error is recorded. The text
    // after 日 keeps the title from counting as a date, so the picker stays.
    QCOMPARE(titles(*j.form), QStringList{u"2000年11月20日 (晴れ)"_s});
    QCOMPARE(j.form->DateTimePicker->date(), QDate(1999, 1, 1));
    QVERIFY(j.folder.errors.isEmpty());
}

void TestNavigation::newNodeMovesAtNextPaint()
{
    Journal j(Index);
    // No events may run between this call and the next check, since a paint would sort the new
    // node into place.
    j.form->SelectDateNode(QDate(2000, 11, 5));
    // Added at the end; nothing has painted since.
    QCOMPARE(treeLines(*j.form), QStringList({u"2000年"_s, u" 11月"_s, u"  20日"_s, u"  32日"_s, u"  5日"_s}));
    // Days sort by number: as text, 5日 would come after 20日 and 32日.
    QTRY_COMPARE(treeLines(*j.form), QStringList({u"2000年"_s, u" 11月"_s, u"  5日"_s, u"  20日"_s, u"  32日"_s}));
    QCOMPARE(treeNodes(*j.form)->shown(j.form->selectedNode()), u"5日"_s);
}

void TestNavigation::sortedPaintChangesNothing()
{
    Journal j(sj(u"2000年\r\n\t9月\r\n\t10月\r\n1999年\r\n"_s));
    // Waits for the first sort to finish before the spy and the counter start, so what they record
    // comes from a tree already in order. 9月 before 10月 shows the order is numeric.
    QTRY_COMPARE(treeLines(*j.form), QStringList({u"1999年"_s, u"2000年"_s, u" 9月"_s, u" 10月"_s}));
    QSignalSpy layouts(treeNodes(*j.form), &QAbstractItemModel::layoutChanged);
    PaintCounter paints;
    j.form->installEventFilter(&paints);
    // repaint paints at once, so the count can be checked on the next line without waiting.
    j.form->repaint();
    QCOMPARE(paints.paints, 1);
    // Leaves time for a paint queued by the first one to arrive. A sort that asked for a repaint
    // each time would show up here as a higher count.
    QTest::qWait(300);
    QCOMPARE(layouts.count(), 0);
    QCOMPARE(paints.paints, 1); // the paint caused no other paint
    j.form->removeEventFilter(&paints);
}

void TestNavigation::sortKeepsEditingAndSelection()
{
    Journal j(Index);
    j.form->TreeView->expandAll();
    TreeNode *day = nodeAt(*j.form, {u"2000年"_s, u"11月"_s, u"32日"_s});
    QLineEdit *editor = j.startEditing(day);
    QVERIFY(editor);
    QTRY_VERIFY(editor->isVisible());
    // A node added elsewhere moves at the next paint; the edit goes on.
    TreeNode *month = nodeAt(*j.form, {u"2000年"_s, u"11月"_s});
    treeNodes(*j.form)->add(month, sj(u"1日"_s));
    QTRY_COMPARE(treeLines(*j.form).at(2), u"  1日"_s);
    QVERIFY(editor->isVisible());
    QCOMPARE(j.form->selectedNode(), day);
    editor->setText(u"31日"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    // The node pointer taken before the sort still names the same node, so the edit lands on the
    // right one although its row changed.
    QTRY_COMPARE(treeNodes(*j.form)->shown(day), u"31日"_s);
}

void TestNavigation::deleteAsksFirst_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("OK") << QMessageBox::Ok;
    QTest::newRow("Cancel") << QMessageBox::Cancel;
}

void TestNavigation::deleteAsksFirst()
{
    QFETCH(QMessageBox::StandardButton, answer);
    Journal j(Index + sj(u"1999年\r\n"_s));
    j.folder.write(u"2000年11月20日.TXT"_s, "kept"_ba);
    j.form->SelectDateNode(QDate(2000, 11, 20));
    j.form->OpenDateEntry(QDate(2000, 11, 20));
    // Moves the selection from the day to its year, so the deletion covers the whole branch.
    j.form->TreeView->setCurrentIndex(treeNodes(*j.form)->indexOf(nodeAt(*j.form, {u"2000年"_s})));
    BoxSeen dialog;
    // Set up before the command runs, because the box is modal and the call does not return until
    // it has been answered.
    ModalAnswer question(ModalAnswer::ofType<QMessageBox>(), [&](QWidget *widget) {
        auto *box = static_cast<QMessageBox *>(widget);
        dialog = {box->text(), box->windowTitle(), box->standardButtons(), box->standardButton(box->defaultButton()),
                  box->icon()};
        box->button(answer)->click();
    });
    j.form->DeleteNodeMenuItemClick();
    QVERIFY2(question.wait(), qPrintable(question.failure()));
    QCOMPARE(dialog.text, u"削除してよろしいですか？"_s);
    QCOMPARE(dialog.title, u"日記の削除"_s);
    QCOMPARE(dialog.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(dialog.defaultButton, QMessageBox::Ok);
    QCOMPARE(dialog.icon, QMessageBox::NoIcon);
    if (answer == QMessageBox::Ok)
        QCOMPARE(treeLines(*j.form), QStringList{u"1999年"_s});
    else
        QCOMPARE(treeLines(*j.form).size(), 5);
    // Deleting nodes touches neither the entry file nor its open window, whichever answer is
    // given.
    QCOMPARE(j.folder.read(u"2000年11月20日.TXT"_s), "kept"_ba);
    QCOMPARE(titles(*j.form), QStringList{u"2000年11月20日"_s});
    // The index is written as the form is destroyed. On Cancel the file has 1999年 first although
    // it was added last, so the sorted order is what gets saved.
    j.form.reset();
    QCOMPARE(j.folder.read(u"Quillory.qix"_s), answer == QMessageBox::Ok
                                                   ? sj(u"1999年\r\n"_s)
                                                   : sj(u"1999年\r\n2000年\r\n\t11月\r\n\t\t20日\r\n\t\t32日\r\n"_s));
}

void TestNavigation::deleteWithoutSelection()
{
    Journal j(Index);
    j.form->DeleteNodeMenuItemClick(); // no question, no change
    j.form->EditNodeMenuItemClick();
    QCOMPARE(treeLines(*j.form).size(), 4);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!j.form->TreeView->findChild<QLineEdit *>());
}

void TestNavigation::renameInPlace_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("confirm") << u"20日 (晴れ)"_s << true
                             << QStringList({u"2000年"_s, u" 11月"_s, u"  20日 (晴れ)"_s, u"  32日"_s});
    // The typed x must leave no trace: Escape restores the old label.
    QTest::newRow("cancel") << u"x"_s << false << QStringList({u"2000年"_s, u" 11月"_s, u"  20日"_s, u"  32日"_s});
    // An empty label is accepted and leaves a line of two spaces, the indent of a day.
    QTest::newRow("empty sorts first") << QString() << true
                                       << QStringList({u"2000年"_s, u" 11月"_s, u"  "_s, u"  32日"_s});
}

void TestNavigation::renameInPlace()
{
    QFETCH(QString, typed);
    QFETCH(bool, confirm);
    QFETCH(QStringList, after);
    Journal j(Index);
    j.form->TreeView->expandAll();
    QLineEdit *editor = j.startEditing(nodeAt(*j.form, {u"2000年"_s, u"11月"_s, u"20日"_s}));
    QVERIFY(editor);
    editor->selectAll();
    // Clears the old label with a key, so the empty case is an edit made in the field even though
    // inserting nothing changes nothing.
    QTest::keyClick(editor, Qt::Key_Delete);
    editor->insert(typed);
    QTest::keyClick(editor, confirm ? Qt::Key_Return : Qt::Key_Escape);
    QTRY_COMPARE(treeLines(*j.form), after);
    QVERIFY(j.folder.errors.isEmpty());
    j.form.reset();
    QByteArray expected;
    for (const QString &line : after) {
        // Turns the expected lines back into index text. Leading spaces give the depth: a line of
        // two spaces and 20日 has five characters, three once trimmed, so two tabs. This holds
        // while no label begins or ends with a space.
        const int level = int(line.size() - line.trimmed().size());
        expected += QByteArray(level, '\t') + sj(line.mid(level)) + "\r\n";
    }
    QCOMPARE(j.folder.read(u"Quillory.qix"_s), expected);
}

void TestNavigation::renameRefusesWhatTheIndexCannotHold()
{
    Journal j(Index);
    j.form->TreeView->expandAll();
    TreeNode *day = nodeAt(*j.form, {u"2000年"_s, u"11月"_s, u"20日"_s});
    QLineEdit *editor = j.startEditing(day);
    QVERIFY(editor);
    // The spy must be in place before Return is pressed, or an early refusal would be missed.
    QSignalSpy refused(treeNodes(*j.form), &TreeNodes::textRefused);
    editor->setText(u"20日 \U0001F600"_s);
    QTest::keyClick(editor, Qt::Key_Return); // the view commits once events run
    // The last signal is the one examined, and its first argument must contain the refused
    // character. The node then keeps its old label.
    QTRY_VERIFY(!refused.isEmpty() && refused.last()[0].toString().contains(u"\U0001F600"_s));
    QCOMPARE(treeNodes(*j.form)->shown(day), u"20日"_s);
}

void TestNavigation::rightClickOffersCommandsWithoutSelecting()
{
    Journal j(Index);
    j.form->TreeView->expandAll();
    TreeNode *day = nodeAt(*j.form, {u"2000年"_s, u"11月"_s, u"20日"_s});
    TreeNode *other = nodeAt(*j.form, {u"2000年"_s, u"11月"_s, u"32日"_s});
    j.form->TreeView->setCurrentIndex(treeNodes(*j.form)->indexOf(day));
    const auto rightClick = [&](TreeNode *node) {
        const QRect rect = j.form->TreeView->visualRect(treeNodes(*j.form)->indexOf(node));
        QTest::mouseClick(j.form->TreeView->viewport(), Qt::RightButton, {}, rect.center());
        // The context menu event is sent by hand, so the test does not depend on the platform
        // making one from a right click.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, rect.center(),
                                    j.form->TreeView->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(j.form->TreeView->viewport(), &menuEvent);
    };
    // The commands act on the selected node, and a right click selects
    // nothing: over another node they would act on what the pointer is not
    // on, so no menu comes up there.
    rightClick(other);
    // That something does not appear cannot be polled for, so a fixed wait gives a late menu the
    // chance to show.
    QTest::qWait(50);
    QVERIFY(!j.form->PopupMenu->isVisible());
    QCOMPARE(j.form->selectedNode(), day);

    rightClick(day);
    QTRY_VERIFY(j.form->PopupMenu->isVisible());
    QCOMPARE(j.form->selectedNode(), day);
    // Compares the action pointers in order, so an added, missing or moved command fails the test.
    QCOMPARE(j.form->PopupMenu->actions(), QList<QAction *>({j.form->DeleteNodeMenuItem, j.form->EditNodeMenuItem}));
    j.form->PopupMenu->hide();
    QVERIFY(entryWindows(*j.form).isEmpty());
}

// Supplies main with a QApplication. The moc include has to come after the class, which is
// declared in this source and not in a header.
QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
