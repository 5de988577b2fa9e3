/*
 * Checks the rectangles worked out for one to five windows in an area of 800 by 600, without
 * opening a window. Tiles must fill the area with neither gaps nor overlaps; cascaded windows
 * share one size and step down to the right, still inside the area.
 */
#include "app/core/WindowLayout.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

class TestWindowLayout final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tileAndCascade_data();
    void tileAndCascade();
};

void TestWindowLayout::tileAndCascade_data()
{
    QTest::addColumn<int>("count");
    for (int n = 1; n <= 5; ++n)
        QTest::addRow("%d windows", n) << n;
}

void TestWindowLayout::tileAndCascade()
{
    QFETCH(int, count);
    const QRect area(0, 0, 800, 600);
    const QList<QRect> tiles = WindowLayout::tiles(area, count);
    QCOMPARE(tiles.size(), count);
    int covered = 0;
    for (int i = 0; i < count; ++i) {
        QVERIFY(area.contains(tiles[i]));
        covered += tiles[i].width() * tiles[i].height();
        for (int k = i + 1; k < count; ++k)
            QVERIFY2(!tiles[i].intersects(tiles[k]), qPrintable(u"%1 and %2 overlap"_s.arg(i).arg(k)));
    }
    // All tiles lie inside the area and none overlap, so an equal sum proves there is no gap. For
    // five: 2 × 400 × 300 + 3 × 400 × 200 = 480000 = 800 × 600.
    QCOMPARE(covered, area.width() * area.height());
    if (count <= 3) {
        for (const QRect &r : tiles) {
            QCOMPARE(r.width(), area.width()); // full-width strips
            QVERIFY(r.width() > r.height());
        }
    }
    if (count == 5) {
        // Tiles are numbered down the columns: 0 and 1 on the left, 2 to 4 on the right, each of
        // those 600 / 3 = 200 high.
        QCOMPARE(tiles[0].width(), 400); // columns of 2 and 3
        QCOMPARE(tiles[1].x(), 0);
        QCOMPARE(tiles[2].x(), 400);
        QCOMPARE(tiles[4].height(), 200);
    }

    const QList<QRect> cascade = WindowLayout::cascade(area, count, 20);
    QCOMPARE(cascade.size(), count);
    for (int i = 1; i < count; ++i) {
        QCOMPARE(cascade[i].size(), cascade[0].size());
        QCOMPARE(cascade[i].topLeft() - cascade[i - 1].topLeft(), QPoint(20, 20));
        // The common size must leave room for the steps: with five windows the last is 4 × 20 = 80
        // pixels right of and below the first.
        QVERIFY(area.contains(cascade[i]));
    }
}

QTEST_APPLESS_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
