/*
 * Drives the tree model through loading, adding, renaming, sorting and removing, and checks both
 * the nodes and what a view would be told. Two of the tests attach Qt's model tester before the
 * first change, so a wrong signal or index fails the test at the step that caused it. The sorting
 * test instead holds a persistent index and a signal spy across the sort. Node texts are raw bytes
 * throughout, made of digits and the endings below.
 */
#include "app/core/CompareNodes.h"
#include "app/core/TreeNode.h"
#include "app/core/TreeNodes.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <array>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// Endings of the year, month and day labels as raw bytes, so that node texts can be put together
// without an encoder.
const QByteArray Y("\x94\x4e"), M("\x8c\x8e"), D("\x93\xfa");

// The tree as "text/text/text" paths in pre-order.
QStringList paths(const TreeNodes &nodes)
{
    QStringList out;
    // Each entry is the hex of a node's title, which runs the labels from the root down together:
    // the node 9 + M under 2000 + Y gives the hex of 2000, Y, 9, M.
    nodes.forEach([&](TreeNode *n) { out.append(QString::fromLatin1(TreeNodes::title(n).toHex())); });
    return out;
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

class TestTreeNodes final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modelStaysConsistent();
    void findOrAddMakesOnlyWhatIsMissing();
    void sortKeepsSelectionAndOrder();
};

// Qt's model tester checks every signal and index the view relies on
// while the tree is loaded, grown, renamed, sorted and pruned.
void TestTreeNodes::modelStaysConsistent()
{
    QTemporaryDir dir;
    const QString index = dir.filePath(u"Quillory.qix"_s);
    {
        // The inner scope closes the file, so its bytes are written out before loadFromFile reads
        // them.
        QFile f(index);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Leading tabs give the depth. 2001 stands before 2000 and month 10 before month 9, so the
        // sort has to move nodes on both levels.
        f.write("2001" + Y + "\r\n\t10" + M + "\r\n\t\t2" + D + "\r\n\t9" + M + "\r\n2000" + Y + "\r\n");
    }
    TreeNodes nodes;
    // Attached while the tree is still empty, so that the signals of the load are checked too.
    QAbstractItemModelTester tester(&nodes, QAbstractItemModelTester::FailureReportingMode::QtTest);
    nodes.loadFromFile(index);
    QCOMPARE(nodes.rowCount(), 2);

    TreeNode *year = nodes.roots().front().get();
    TreeNode *month = nodes.add(year, "1" + M);
    nodes.add(month, "31" + D);
    nodes.add(month, "4" + D);
    // Renames by way of the model, as an editor in a view does, not by writing to the node's text.
    QVERIFY(nodes.setData(nodes.indexOf(month), u"11月"_s, Qt::EditRole));
    QVERIFY(nodes.sortSiblings([](const TreeNode *a, const TreeNode *b) { return CompareNodes(a, b, 0); }));
    // The same pointer is expected after the sort: nodes are moved, not made anew, so pointers
    // held elsewhere stay good.
    QCOMPARE(nodes.roots().back().get(), year); // 2000年 went first
    nodes.remove(nodes.roots().front().get());
    // The first removal took the root 2000, this one takes a month under year; year alone is left
    // at the top.
    nodes.remove(year->children.front().get());
    QCOMPARE(nodes.rowCount(), 1);
}

void TestTreeNodes::findOrAddMakesOnlyWhatIsMissing()
{
    TreeNodes nodes;
    QAbstractItemModelTester tester(&nodes, QAbstractItemModelTester::FailureReportingMode::QtTest);
    TreeNode *existingYear = nodes.add(nullptr, "2000" + Y);
    nodes.add(existingYear, "1" + M);

    QList<TreeNode *> added;
    const std::array<QByteArray, 3> labels{"2000" + Y, "11" + M, "20" + D};
    TreeNode *day = nodes.findOrAdd(labels, [&](TreeNode *n) { added.append(n); });
    QCOMPARE(added.size(), 2); // the month and the day; the year was there
    // New nodes are reported from the top down, so the last one is the node returned.
    QCOMPARE(added.back(), day);
    QCOMPARE(day->level, 2);
    QCOMPARE(TreeNodes::title(day), "2000" + Y + "11" + M + "20" + D);
    QCOMPARE(existingYear->children.back()->text, "11" + M); // at the end, sorted later

    added.clear();
    // The same labels a second time lead to the same node, and the callback is not run.
    QCOMPARE(nodes.findOrAdd(labels, [&](TreeNode *n) { added.append(n); }), day);
    QVERIFY(added.isEmpty());

    TreeNodes::applyImageRule(day);
    QCOMPARE(day->imageIndex, 2);
    QCOMPARE(day->selectedIndex, 2);
}

void TestTreeNodes::sortKeepsSelectionAndOrder()
{
    TreeNodes nodes;
    TreeNode *year = nodes.add(nullptr, "2000" + Y);
    TreeNode *ten = nodes.add(year, "10" + M);
    TreeNode *nine = nodes.add(year, "9" + M);
    // Row 1 at this point. The model has to carry persistent indexes along when it sorts, or this
    // one would end up on the month 10.
    const QPersistentModelIndex kept(nodes.indexOf(nine));
    const auto compare = [](const TreeNode *a, const TreeNode *b) { return CompareNodes(a, b, 0); };

    QSignalSpy layout(&nodes, &TreeNodes::layoutChanged);
    QVERIFY(nodes.sortSiblings(compare));
    QCOMPARE(layout.size(), 1);
    QCOMPARE(year->children.front().get(), nine);
    QCOMPARE(kept.row(), 0); // a selection follows its node
    QCOMPARE(nodes.indexOf(ten).row(), 1);
    QVERIFY(!nodes.sortSiblings(compare)); // nothing queued: a paint costs nothing
    QCOMPARE(paths(nodes), QStringList({hex("2000" + Y), hex("2000" + Y + "9" + M), hex("2000" + Y + "10" + M)}));
}

QTEST_APPLESS_MAIN(TestTreeNodes)
#include "tst_treenodes.moc"
