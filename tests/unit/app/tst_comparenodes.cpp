#include "app/core/CompareNodes.h"
#include "app/core/TreeNode.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

class TestCompareNodes final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compare_data();
    void compare();
};

void TestCompareNodes::compare_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("result");

    const QByteArray Y("\x94\x4e"), M("\x8c\x8e"), D("\x93\xfa");
    QTest::newRow("9日 before 10日") << "9" + D << "10" + D << -1;
    QTest::newRow("2日 before 10日") << "2" + D << "10" + D << -1;
    QTest::newRow("1月 before 12月") << "1" + M << "12" + M << -1;
    QTest::newRow("9月 before 10月") << "9" + M << "10" + M << -1;
    QTest::newRow("1999年 before 2000年") << "1999" + Y << "2000" + Y << -1;
    QTest::newRow("1月 before メモ") << "1" + M << "\x83\x81\x83\x82"_ba << -1;
    QTest::newRow("same text") << "20" + D << "20" + D << 0;
    QTest::newRow("empty first") << QByteArray() << "1" + D << -1;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << 0;
    // 11月5日: 日 stands at byte 6, so no "0" goes in front; plain bytes.
    QTest::newRow("first marker found decides") << "11" + M + "5" + D << "5" + D << 1;
    // "05日" and "5日" compare equal once the "0" is put in front.
    QTest::newRow("padded equals written zero") << "5" + D << "05" + D << 0;
    QTest::newRow("unsigned bytes") << "a"_ba
                                    << "\xb1"_ba << -1;
    QTest::newRow("shorter first") << "ab"_ba
                                   << "abc"_ba << -1;
    QTest::newRow("digits before letters") << "9"_ba
                                           << "A"_ba << -1;
    // The second byte of 0x82 0x93 followed by 0xFA looks like 日 but is
    // not on a character boundary: no "0" goes in front (with one, the two
    // texts would be equal).
    QTest::newRow("marker across characters") << "\x82\x93\xfa\x40"_ba
                                              << "0\x82\x93\xfa\x40"_ba << 1;
    QTest::newRow("day marker preferred over month") << "1" + D + "10" + M << "1" + M << 1;
    // 0x85 pairs with no second byte into a character: the tree shows it
    // as one stray byte, then 日, so the label sorts as if it were "0" and
    // that byte before 日 (ahead of 10日).
    QTest::newRow("stray lead byte before the marker") << "\x85\x93\xfa"_ba
                                                       << "10" + D << -1;
}

void TestCompareNodes::compare()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, result);
    TreeNode x, y;
    x.text = a;
    y.text = b;
    QCOMPARE(CompareNodes(&x, &y, 0), result);
    QCOMPARE(CompareNodes(&y, &x, 12345), -result);
}

QTEST_APPLESS_MAIN(TestCompareNodes)
#include "tst_comparenodes.moc"
