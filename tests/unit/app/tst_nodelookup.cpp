/*
 * Checks how an entry title is resolved to a tree node. Each row builds the same small tree, looks
 * one title up, and compares the labels from the found node up to its root with the expected path.
 * Tree texts and title go in as code page 932 bytes, and the labels are decoded again only for the
 * comparison.
 */
#include "app/core/NodeLookup.h"
#include "app/core/TreeNodes.h"
#include "platform/Cp932.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

// Which node of the tree an entry title stands for, if any.
class TestNodeLookup final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void byTitle_data();
    void byTitle();
};

void TestNodeLookup::byTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("path"); // labels of the node found, "/" between; empty: none

    QTest::newRow("day") << u"2000年11月20日"_s << u"2000年/11月/20日"_s;
    QTest::newRow("month") << u"2000年11月"_s << u"2000年/11月"_s;
    QTest::newRow("day not in the tree") << u"2000年11月21日"_s << QString();
    // 2000年 is there but 12月 is not: matching the first part of a title is not enough.
    QTest::newRow("month not in the tree") << u"2000年12月1日"_s << QString();
    QTest::newRow("label of its own") << u"メモ"_s << u"メモ"_s;
    // The path 2000年/11月/20日 is used up before the title ends, so its node does not count.
    QTest::newRow("more than a node") << u"2000年11月20日と"_s << QString();
    // 20日 is added first and also begins this title; the search must not settle for it, but go on
    // to the sibling that fits to the end.
    QTest::newRow("second path of the same start") << u"2000年11月20日 晴れ"_s << u"2000年/11月/20日 晴れ"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestNodeLookup::byTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, path);
    TreeNodes nodes;
    auto sj = [](const QString &s) { return Cp932::encode(s).value(); };
    TreeNode *year = nodes.add(nullptr, sj(u"2000年"_s));
    TreeNode *month = nodes.add(year, sj(u"11月"_s));
    nodes.add(month, sj(u"20日"_s));
    nodes.add(month, sj(u"20日 晴れ"_s));
    nodes.add(nullptr, sj(u"メモ"_s));

    const TreeNode *found = NodeLookup::byTitle(nodes, sj(title));
    QStringList labels;
    // With nothing found the loop does not run, and the empty path is what the rows without a node
    // expect.
    for (const TreeNode *n = found; n; n = n->parent) {
        // A node with a level below 0 adds no label, so the path starts at level 0.
        if (n->level >= 0)
            labels.prepend(Cp932::decode(n->text));
    }
    QCOMPARE(labels.join(u'/'), path);
}

QTEST_GUILESS_MAIN(TestNodeLookup)
#include "tst_nodelookup.moc"
