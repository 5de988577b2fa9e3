/*
 * Checks the hint that the date tree shows for a node: the first line of that node's entry, read
 * from disk. Tree builds a folder and a shown main form, turns a row number into a point, and asks
 * for the hint there in two ways. hintAt() calls the form's handler directly and returns its text,
 * while rest() sends a real tool-tip event, whose result is read from QToolTip. The tool tip is
 * shared by the whole application, so cleanup() has to clear it between tests.
 */
#include "tests/gui/GuiHelpers.h"
#include "tests/support/JournalFolder.h"

#include "app/DateTreeView.h"
#include "app/FMain.h"
#include "app/core/TreeNodes.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "platform/Cp932.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <memory>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// The places where a day's text is looked for, in this order. The first file that exists supplies
// the hint, even if it is empty.
const QString Day = u"2000年11月20日.TXT"_s;
const QString InMonth = u"11月/2000年11月20日.TXT"_s;
const QString InYear = u"2000年/11月/2000年11月20日.TXT"_s;

// A journal with one year, one month and one day, and the form that shows it. With the tree
// expanded these are rows 0, 1 and 2.
struct Tree
{
    Tree()
    {
        // Tabs give the level of a node. The index has to be written before the form is made, or
        // the tree would come up without these nodes.
        folder.write(u"Quillory.qix"_s, sj(u"2000年\r\n\t11月\r\n\t\t20日\r\n"_s));
        form = std::make_unique<TMainForm>(folder.root());
        form->resize(800, 600);
        form->show();
        // On failure QVERIFY returns from the constructor, leaving the tree unexpanded. The
        // failure is recorded all the same.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // indexBelow() walks only over visible rows, and a node in a collapsed branch has no
        // rectangle, so at() relies on this.
        form->TreeView->expandAll();
        QCoreApplication::processEvents();
    }

    // Where on a node's row the pointer rests.
    enum class Spot { Text, Indentation, RightOfText };

    // Counts rows from the top as they appear on screen, whatever their level: row 2 is two steps
    // below the year, the day. The point is in viewport coordinates.
    QPoint at(int row, Spot spot = Spot::Text) const
    {
        QModelIndex index = treeNodes(*form)->index(0, 0);
        for (int i = 0; i < row; ++i)
            index = form->TreeView->indexBelow(index);
        const QRect r = form->TreeView->visualRect(index);
        switch (spot) {
        // The rectangle of a node begins after its indentation, so a point 2 pixels from the left
        // edge lies outside it, yet still on the same row.
        case Spot::Indentation:
            return QPoint(2, r.center().y());
        case Spot::RightOfText:
            return QPoint(form->TreeView->viewport()->width() - 3, r.center().y());
        case Spot::Text:
            break;
        }
        return r.center();
    }

    QString hintAt(QPoint point) const
    {
        HintInfo info;
        info.HintControl = form->TreeView;
        info.CursorPos = point;
        // Starts empty, so an empty result means that the handler offered no hint. canShow is not
        // looked at here.
        QString text;
        bool canShow = true;
        form->ApplicationShowHint(text, canShow, info);
        return text;
    }

    // Item views receive their tool-tip events on the viewport. The event needs the point twice:
    // within the viewport to find the node, and on the screen to place the tip.
    void rest(QPoint point) const
    {
        QWidget *viewport = form->TreeView->viewport();
        QHelpEvent event(QEvent::ToolTip, point, viewport->mapToGlobal(point));
        QApplication::sendEvent(viewport, &event);
    }

    // Declared before the form, and so destroyed after it: the form still writes into the folder
    // when it goes down.
    JournalFolder folder;
    std::unique_ptr<TMainForm> form;
};

} // namespace

class TestHints final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test and each row. Hiding takes effect with a delay, and a tip
    // left over would make the next row's visibility check wrong.
    void cleanup()
    {
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
    }
    void firstLineOfTheEntry_data();
    void firstLineOfTheEntry();
    void wholeRowCounts_data();
    void wholeRowCounts();
    void nothingBelowTheLastNode();
    void diskTextNotUnsavedText();
    void titlesThatNameNoFileReadNothing();
    void otherControlsAreLeftAlone();
    void shownPreviewStaysInsideTheTree();
};

namespace {

// What a tool tip shows of its text: rich text as rendered, plain text as is.
QString shownText(const QString &tipText)
{
    // QToolTip applies the same test to choose how it draws a text, so the comparison is with what
    // the user sees and not with any escaped form.
    if (!Qt::mightBeRichText(tipText))
        return tipText;
    QTextDocument document;
    document.setHtml(tipText);
    return document.toPlainText();
}

} // namespace

void TestHints::firstLineOfTheEntry_data()
{
    QTest::addColumn<int>("row"); // 0 year, 1 month, 2 day
    // Paths and contents belong together by position: the first content goes into the first path.
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QByteArrayList>("contents");
    QTest::addColumn<QString>("hint");

    QTest::newRow("first place") << 2 << QStringList{Day} << QByteArrayList{sj(u"晴れ\r\n散歩"_s)} << u"晴れ"_s;
    QTest::newRow("UTF-8 from another editor")
        << 2 << QStringList{Day} << QByteArrayList{u"晴れ\n散歩"_s.toUtf8()} << u"晴れ"_s;
    QTest::newRow("second place") << 2 << QStringList{InMonth} << QByteArrayList{"month\r\n"_ba} << u"month"_s;
    QTest::newRow("third place") << 2 << QStringList{InYear} << QByteArrayList{"year"_ba} << u"year"_s;
    QTest::newRow("first place wins") << 2 << QStringList{Day, InMonth} << QByteArrayList{"one", "two"} << u"one"_s;
    // An empty file still counts as found, so the search does not go on to the month folder.
    QTest::newRow("empty first place hides a later one")
        << 2 << QStringList{Day, InMonth} << QByteArrayList{"", "two"} << QString();
    QTest::newRow("leading line end") << 2 << QStringList{Day} << QByteArrayList{"\r\nsecond"} << QString();
    QTest::newRow("CR only") << 2 << QStringList{Day} << QByteArrayList{"a\rb"} << u"a"_s;
    QTest::newRow("LF only") << 2 << QStringList{Day} << QByteArrayList{"a\nb"} << u"a"_s;
    // The hint ends at the NUL, so cd is not shown although it stands before the line end.
    QTest::newRow("NUL in the first line") << 2 << QStringList{Day} << QByteArrayList{"ab\0cd\r\n"_ba} << u"ab"_s;
    QTest::newRow("blanks kept") << 2 << QStringList{Day} << QByteArrayList{"  x  \r\n"} << u"  x  "_s;
    // The file's text is not markup. The tags and the entity must appear letter for letter, and no
    // image may be loaded.
    QTest::newRow("markup shown as written")
        << 2 << QStringList{Day} << QByteArrayList{"<b>bold</b> <img src=\"x.png\"> &amp;\r\n"}
        << u"<b>bold</b> <img src=\"x.png\"> &amp;"_s;
    QTest::newRow("month note in the folder itself")
        << 1 << QStringList{u"2000年11月.TXT"_s} << QByteArrayList{"note"} << u"note"_s;
    // Only days are looked for in the month and year folders; a month's note counts in the journal
    // folder alone.
    QTest::newRow("month note is not looked for in folders")
        << 1 << QStringList{u"11月/2000年11月.TXT"_s} << QByteArrayList{"note"} << QString();
    QTest::newRow("no file") << 2 << QStringList{} << QByteArrayList{} << QString();
    // Writing a file below Day turns Day into a folder. It cannot be read as an entry, so the
    // search goes on to the second place.
    QTest::newRow("a folder where the file would be")
        << 2 << QStringList{Day + u"/x"_s, InMonth} << QByteArrayList{"", "two"} << u"two"_s;
}

void TestHints::firstLineOfTheEntry()
{
    QFETCH(int, row);
    QFETCH(QStringList, paths);
    QFETCH(QByteArrayList, contents);
    QFETCH(QString, hint);
    Tree tree;
    // The files appear after the form has opened, so the hint has to come from the disk at the
    // moment it is asked for.
    for (int i = 0; i < paths.size(); ++i)
        tree.folder.write(paths[i], contents[i]);
    QCOMPARE(tree.hintAt(tree.at(row)), hint);

    // The same through a real tool-tip event at the node.
    tree.rest(tree.at(row));
    QCOMPARE(QToolTip::isVisible(), !hint.isEmpty());
    if (!hint.isEmpty())
        QCOMPARE(shownText(QToolTip::text()), hint);
}

void TestHints::wholeRowCounts_data()
{
    QTest::addColumn<Tree::Spot>("spot");
    QTest::newRow("on the text") << Tree::Spot::Text;
    QTest::newRow("in the indentation") << Tree::Spot::Indentation;
    QTest::newRow("right of the text") << Tree::Spot::RightOfText;
}

void TestHints::wholeRowCounts()
{
    QFETCH(Tree::Spot, spot);
    Tree tree;
    tree.folder.write(Day, "day"_ba);
    // The same day row at three horizontal positions: the hint belongs to the row and not to its
    // text.
    QCOMPARE(tree.hintAt(tree.at(2, spot)), u"day"_s);
}

void TestHints::nothingBelowTheLastNode()
{
    Tree tree;
    tree.folder.write(Day, "day"_ba);
    // A point without a node has no title, and an empty title plus the extension would name this
    // file.
    tree.folder.write(u".TXT"_s, "no title"_ba);
    const QPoint below(10, tree.form->TreeView->viewport()->height() - 3);
    // Makes sure that the chosen point really lies below the last row; otherwise the checks that
    // follow would prove nothing.
    QVERIFY(!tree.form->TreeView->indexAt(below).isValid());
    QCOMPARE(tree.hintAt(below), QString());
    tree.rest(below);
    QVERIFY(!QToolTip::isVisible());
}

void TestHints::diskTextNotUnsavedText()
{
    Tree tree;
    tree.folder.write(Day, "on disk\r\n"_ba);
    tree.form->OpenDateEntry(QDate(2000, 11, 20));
    MemoEdit *memo = entryWindows(*tree.form).first()->Memo;
    memo->selectAll();
    memo->insertPlainText(u"typed, not saved"_s);
    // The open window holds other text, but the hint still shows what the file has.
    QCOMPARE(tree.hintAt(tree.at(2)), u"on disk"_s);
}

void TestHints::titlesThatNameNoFileReadNothing()
{
    JournalFolder folder;
    // The labels of a node and its parents are joined to form a title. Here that gives ../x, which
    // would lead to the file written next, outside the journal folder.
    folder.write(u"Quillory.qix"_s, "..\r\n\t/x\r\n"_ba);
    folder.write(u"../x.TXT"_s, "outside"_ba);
    TMainForm form(folder.root());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.TreeView->expandAll();
    const QModelIndex child = treeNodes(form)->index(0, 0, treeNodes(form)->index(0, 0));
    HintInfo info;
    info.HintControl = form.TreeView;
    info.CursorPos = form.TreeView->visualRect(child).center();
    QString text;
    bool canShow = true;
    form.ApplicationShowHint(text, canShow, info);
    QCOMPARE(text, QString());
}

void TestHints::otherControlsAreLeftAlone()
{
    Tree tree;
    HintInfo info;
    // The handler is asked about a control other than the tree, and has to hand back both the
    // proposed text and canShow as they came in.
    info.HintControl = tree.form->FontSizeEdit;
    info.CursorPos = QPoint(3, 3);
    QString text = u"proposed"_s;
    bool canShow = true;
    tree.form->ApplicationShowHint(text, canShow, info);
    QCOMPARE(text, u"proposed"_s);
    QVERIFY(canShow);
}

void TestHints::shownPreviewStaysInsideTheTree()
{
    Tree tree;
    tree.folder.write(Day, "day line"_ba);
    // The month has a text of its own, so a tip that changed on the way to that row would be
    // noticed.
    tree.folder.write(u"2000年11月.TXT"_s, "month line"_ba);
    tree.rest(tree.at(2));
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), u"day line"_s);

    // Another node inside the tree: no new hint.
    tree.rest(tree.at(1));
    QCOMPARE(QToolTip::text(), u"day line"_s);

    // After the pointer has left the tree, the next rest makes a new one.
    QEvent leave(QEvent::Leave);
    // The event goes to the tree itself and not to its viewport, which receives the tool-tip
    // events.
    QApplication::sendEvent(tree.form->TreeView, &leave);
    QTRY_VERIFY(!QToolTip::isVisible());
    tree.rest(tree.at(1));
    QCOMPARE(QToolTip::text(), u"month line"_s);
}

QTEST_MAIN(TestHints)
#include "tst_hints.moc"
