/*
 * Checks that TemplateText::fill puts a given date into the $year, $month and $day of a template
 * held as bytes. Each row gives a template, the date and the exact bytes expected, so no result
 * depends on the day the test runs.
 */
#include "entries/core/TemplateText.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

class TestTemplateText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fill_data();
    void fill();
};

void TestTemplateText::fill_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QByteArray>("filled");

    const QByteArray Y("\x94\x4e"), M("\x8c\x8e"), D("\x93\xfa");
    // Month and day come out without a leading zero: 1 and 5, not 01 and 05.
    QTest::newRow("date title") << "$year" + Y + "$month" + M + "$day" + D << QDate(2001, 1, 5)
                                << "2001" + Y + "1" + M + "5" + D;
    QTest::newRow("every occurrence") << "$day/$year/$day"_ba << QDate(2000, 11, 20) << "20/2000/20"_ba;
    QTest::newRow("letter case counts") << "$Year $YEAR $Month $DAY"_ba << QDate(2000, 11, 20)
                                        << "$Year $YEAR $Month $DAY"_ba;
    QTest::newRow("no placeholder") << "plain"_ba << QDate(2000, 11, 20) << "plain"_ba;
    QTest::newRow("empty") << QByteArray() << QDate(2000, 11, 20) << QByteArray();
    // The first $ is followed by another $, so it stays, and $year after it is still found.
    QTest::newRow("dollar runs") << "$$year$"_ba << QDate(2000, 11, 20) << "$2000$"_ba;
    QTest::newRow("line breaks kept") << "$month\r\n$day"_ba << QDate(2000, 9, 3) << "9\r\n3"_ba;
}

void TestTemplateText::fill()
{
    QFETCH(QByteArray, text);
    QFETCH(QDate, today);
    QFETCH(QByteArray, filled);
    QCOMPARE(TemplateText::fill(text, today), filled);
}

QTEST_APPLESS_MAIN(TestTemplateText)
#include "tst_templatetext.moc"
