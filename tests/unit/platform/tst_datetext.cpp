/*
 * Pins down the conversion between QDate and CP932 date text in both directions. Formatting
 * replaces runs of the letters y, m and d in a byte pattern and copies everything else, stepping
 * over two-byte characters whole. Parsing accepts year/month/day with some freedom in spaces and
 * zeros, and gives an empty optional for anything else. The last pair of slots ties the short
 * form's writer and reader to the same fixed text. Apart from the default locale, which one slot
 * changes and puts back, nothing is shared between slots.
 */
#include "platform/DateText.h"

#include <QLocale>
#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

class TestDateText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void format_data();
    void format();
    void shortDateIgnoresTheLocale();
    void parseShortDate_data();
    void parseShortDate();
    void shortDateRoundTrips_data();
    void shortDateRoundTrips();
};

void TestDateText::format_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("expected");

    // The three dates separate the padding rules: November 20 has two digits either way, January 5
    // shows whether a zero is added, and year 5 shows the same for years.
    const QDate nov20(2000, 11, 20);
    const QDate jan5(2001, 1, 5);
    const QDate year5(5, 3, 7);

    // What the journal asks for.
    QTest::newRow("YYYY") << nov20 << "YYYY"_ba
                          << "2000"_ba;
    QTest::newRow("M two digits") << nov20 << "M"_ba
                                  << "11"_ba;
    QTest::newRow("D two digits") << nov20 << "D"_ba
                                  << "20"_ba;
    QTest::newRow("M one digit") << jan5 << "M"_ba
                                 << "1"_ba;
    QTest::newRow("D one digit") << jan5 << "D"_ba
                                 << "5"_ba;
    QTest::newRow("short date") << jan5 << "yyyy/MM/dd"_ba
                                << "2001/01/05"_ba;

    // The letter rules.
    QTest::newRow("y") << jan5 << "y"_ba
                       << "01"_ba;
    QTest::newRow("yy") << jan5 << "yy"_ba
                        << "01"_ba;
    QTest::newRow("yyy") << jan5 << "yyy"_ba
                         << "2001"_ba;
    QTest::newRow("yyyyy") << jan5 << "yyyyy"_ba
                           << "2001"_ba;
    QTest::newRow("four-digit year padded") << year5 << "yyyy"_ba
                                            << "0005"_ba;
    QTest::newRow("two-digit year padded") << year5 << "yy"_ba
                                           << "05"_ba;
    QTest::newRow("mm dd padded") << jan5 << "mm-dd"_ba
                                  << "01-05"_ba;
    QTest::newRow("mm dd unpadded when wide") << nov20 << "mm-dd"_ba
                                              << "11-20"_ba;
    // A run of three or more still gives two digits; there are no month or weekday names.
    QTest::newRow("runs longer than two") << jan5 << "mmm ddd"_ba
                                          << "01 05"_ba;
    // A run consists of one letter in one case. "Yy" is therefore two one-letter runs, each giving
    // 01, while "yy" would give a single 01.
    QTest::newRow("mixed case is two runs") << jan5 << "Yy"_ba
                                            << "0101"_ba;
    // Two unpadded months side by side, 1 and 1. Read as one run, the pattern would give 01.
    QTest::newRow("mixed case month") << jan5 << "mM"_ba
                                      << "11"_ba;
    QTest::newRow("other characters literal") << jan5 << "h:n s [t] e"_ba
                                              << "h:n s [t] e"_ba;
    // 2001年1月5日: 年 0x94 0x4E, 月 0x8C 0x8E, 日 0x93 0xFA.
    QTest::newRow("Japanese markers") << jan5
                                      << "YYYY\x94\x4E"
                                         "M\x8C\x8E"
                                         "D\x93\xFA"_ba
                                      << "2001\x94\x4E"
                                         "1\x8C\x8E"
                                         "5\x93\xFA"_ba;
    // Second bytes that spell d, m and y are no letters.
    QTest::newRow("second byte d m y") << jan5 << "\x83\x64\x83\x6D\x83\x79"_ba
                                       << "\x83\x64\x83\x6D\x83\x79"_ba;
    QTest::newRow("stray lead byte at the end") << jan5 << "d\x83"_ba
                                                << "5\x83"_ba;
    QTest::newRow("empty pattern") << jan5 << QByteArray() << QByteArray();
    // An invalid date gives empty text whatever the pattern holds.
    QTest::newRow("invalid date") << QDate() << "yyyy"_ba << QByteArray();
}

void TestDateText::format()
{
    QFETCH(QDate, date);
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, expected);

    QCOMPARE(DateText::format(date, pattern), expected);
}

void TestDateText::shortDateIgnoresTheLocale()
{
    // A default-constructed QLocale is a copy of the current default, kept here so that it can be
    // put back. German dates are written day first with dots, so any use of the locale would show.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray text = DateText::shortDate(QDate(2000, 11, 20));
    const std::optional<QDate> back = DateText::parseShortDate("2000/11/20");
    QLocale::setDefault(saved);

    // The comparisons wait until the default is restored: a failing QCOMPARE returns at once and
    // would leave German set for the slots that follow.
    QCOMPARE(text, "2000/11/20"_ba);
    QCOMPARE(back, std::optional<QDate>(QDate(2000, 11, 20)));
}

void TestDateText::parseShortDate_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDate>("expected"); // invalid: no date

    const QDate nov20(2000, 11, 20);

    QTest::newRow("short date") << "2000/11/20"_ba << nov20;
    QTest::newRow("no padding") << "2001/1/5"_ba << QDate(2001, 1, 5);
    QTest::newRow("leading zeros") << "0002000/011/020"_ba << nov20;
    QTest::newRow("spaces before numbers") << "  2000/ 11/  20"_ba << nov20;
    QTest::newRow("spaces before separators") << "2000 /11  /20"_ba << nov20;
    // One separator may follow the day, with spaces around it; the row with two of them is
    // refused.
    QTest::newRow("trailing separator") << "2000/11/20/"_ba << nov20;
    QTest::newRow("trailing spaces") << "2000/11/20  "_ba << nov20;
    QTest::newRow("trailing separator and spaces") << "2000/11/20 /  "_ba << nov20;
    // No century is added: 99 means the year 99, not 1999.
    QTest::newRow("two-digit year read literally") << "99/1/1"_ba << QDate(99, 1, 1);
    QTest::newRow("year 1") << "1/1/1"_ba << QDate(1, 1, 1);
    QTest::newRow("year 9999") << "9999/12/31"_ba << QDate(9999, 12, 31);
    QTest::newRow("leap day") << "2000/2/29"_ba << QDate(2000, 2, 29);

    QTest::newRow("empty") << QByteArray() << QDate();
    QTest::newRow("spaces only") << "   "_ba << QDate();
    QTest::newRow("two numbers") << "11/20"_ba << QDate();
    QTest::newRow("two separators at the end") << "2000/11/20//"_ba << QDate();
    QTest::newRow("trailing text") << "2000/11/20x"_ba << QDate();
    QTest::newRow("trailing word") << "2000/11/20 x"_ba << QDate();
    QTest::newRow("time after it") << "2000/11/20 12:00"_ba << QDate();
    QTest::newRow("other separator") << "2000-11-20"_ba << QDate();
    QTest::newRow("empty number") << "2000//20"_ba << QDate();
    QTest::newRow("leading separator") << "/2000/11/20"_ba << QDate();
    QTest::newRow("sign") << "+2000/11/20"_ba << QDate();
    // Only spaces may be skipped, so a tab makes the text no date.
    QTest::newRow("leading tab") << "\t2000/11/20"_ba << QDate();
    QTest::newRow("month 13") << "2000/13/1"_ba << QDate();
    QTest::newRow("month 0") << "2000/0/1"_ba << QDate();
    QTest::newRow("day 0") << "2000/1/0"_ba << QDate();
    QTest::newRow("30 February") << "2000/2/30"_ba << QDate();
    QTest::newRow("no leap day in 1900") << "1900/2/29"_ba << QDate();
    QTest::newRow("year 0") << "0/1/1"_ba << QDate();
    QTest::newRow("year 10000") << "10000/1/1"_ba << QDate();
    // This number does not fit in 64 bits. It has to be refused rather than wrap round to some
    // year within 1 to 9999.
    QTest::newRow("huge number") << "99999999999999999999/1/1"_ba << QDate();
    QTest::newRow("Japanese long form") << "2000\x94\x4E"
                                           "11\x8C\x8E"
                                           "20\x93\xFA"_ba
                                        << QDate();
}

void TestDateText::parseShortDate()
{
    QFETCH(QByteArray, text);
    QFETCH(QDate, expected);

    const std::optional<QDate> date = DateText::parseShortDate(text);
    // An invalid expected date stands for "no date". Checking this first means the value below is
    // compared only when both sides have one.
    QCOMPARE(date.has_value(), expected.isValid());
    if (date)
        QCOMPARE(*date, expected);
}

void TestDateText::shortDateRoundTrips_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("2000-11-20") << QDate(2000, 11, 20) << "2000/11/20"_ba;
    QTest::newRow("2001-01-05") << QDate(2001, 1, 5) << "2001/01/05"_ba;
    // Year 1 is written with four digits, and the reader has to accept the added zeros.
    QTest::newRow("0001-01-01") << QDate(1, 1, 1) << "0001/01/01"_ba;
    QTest::newRow("9999-12-31") << QDate(9999, 12, 31) << "9999/12/31"_ba;
}

void TestDateText::shortDateRoundTrips()
{
    QFETCH(QDate, date);
    QFETCH(QByteArray, text);

    // Both directions are held against the literal text, so an error made alike by writer and
    // reader cannot cancel itself out.
    QCOMPARE(DateText::shortDate(date), text);
    QCOMPARE(DateText::parseShortDate(text), std::optional<QDate>(date));
}

QTEST_APPLESS_MAIN(TestDateText)
#include "tst_datetext.moc"
