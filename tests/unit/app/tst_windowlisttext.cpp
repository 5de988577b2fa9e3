/*
 * Checks the caption of an entry in the window list: the number, a space and the title, with an &
 * before the numbers 1 to 9 to make them keys, and an & within the title doubled so that it shows
 * as itself.
 */
#include "app/core/WindowListText.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

class TestWindowListText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void caption_data();
    void caption();
};

void TestWindowListText::caption_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first") << 1 << u"2024年6月3日"_s << u"&1 2024年6月3日"_s;
    QTest::newRow("ninth, the last with a key") << 9 << u"2000年"_s << u"&9 2000年"_s;
    // A menu key is one character, so &10 would claim the 1 that the first entry has.
    QTest::newRow("tenth has no key") << 10 << u"2000年11月"_s << u"10 2000年11月"_s;
    QTest::newRow("ampersand in an edited title") << 2 << u"旅行&散歩"_s << u"&2 旅行&&散歩"_s;
    QTest::newRow("empty title") << 3 << QString() << u"&3 "_s;
}

void TestWindowListText::caption()
{
    QFETCH(int, number);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(WindowListText::caption(number, title), expected);
}

QTEST_GUILESS_MAIN(TestWindowListText)
#include "tst_windowlisttext.moc"
