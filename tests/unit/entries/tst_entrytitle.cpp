/*
 * Checks the titles of entries as code page 932 bytes: how a date becomes a title, which titles
 * give a date back, and which can serve as a file name. Dates go through both directions, so the
 * two functions have to agree on one form. Reading is strict about the calendar and about trailing
 * text, and both reading and naming must go by whole characters, because the second byte of one
 * may look like something else.
 */
#include "entries/core/EntryTitle.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {
// Takes bytes that are already encoded and converts nothing. The length ends at the first NUL, so
// no row can hold one.
QByteArray sjis(const char *s)
{
    return QByteArray(s);
}
// The characters 年, 月 and 日. Kept apart from the digits because a digit right after a hexadecimal
// escape would become part of it.
const QByteArray Y = sjis("\x94\x4e"), M = sjis("\x8c\x8e"), D = sjis("\x93\xfa");
} // namespace

class TestEntryTitle final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forDate_data();
    void forDate();
    void toDate_data();
    void toDate();
    void namesFile_data();
    void namesFile();
};

void TestEntryTitle::forDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QByteArray>("title");
    QTest::newRow("two-digit month and day") << QDate(2000, 11, 20) << "2000" + Y + "11" + M + "20" + D;
    // Month and day are written as they are, 1 and 5, while the year in the next row is filled up
    // to four digits.
    QTest::newRow("no leading zeros") << QDate(2001, 1, 5) << "2001" + Y + "1" + M + "5" + D;
    QTest::newRow("year below 1000 padded") << QDate(999, 3, 4) << "0999" + Y + "3" + M + "4" + D;
}

void TestEntryTitle::forDate()
{
    QFETCH(QDate, date);
    QFETCH(QByteArray, title);
    QCOMPARE(EntryTitle::forDate(date), title);
    // The way back must give the same date, for the padded year 0999 too.
    QCOMPARE(EntryTitle::toDate(title), std::optional<QDate>(date));
}

void TestEntryTitle::toDate_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QDate>("date"); // invalid: no date

    QTest::newRow("day") << "2000" + Y + "11" + M + "20" + D << QDate(2000, 11, 20);
    QTest::newRow("month note") << "2000" + Y + "11" + M << QDate();
    QTest::newRow("year note") << "2000" + Y << QDate();
    QTest::newRow("no such day") << "2000" + Y + "2" + M + "30" + D << QDate();
    QTest::newRow("edited day 32") << "2000" + Y + "11" + M + "32" + D << QDate();
    QTest::newRow("month 13") << "2000" + Y + "13" + M + "1" + D << QDate();
    // Blanks before a number are skipped, whereas text after the day in the next row spoils the
    // date.
    QTest::newRow("spaces before numbers") << " 2000" + Y + " 1" + M + " 5" + D << QDate(2000, 1, 5);
    QTest::newRow("text after the date") << "2000" + Y + "11" + M + "20" + D + " (x)" << QDate();
    QTest::newRow("leap day") << "2000" + Y + "2" + M + "29" + D << QDate(2000, 2, 29);
    // 1900 is divisible by 100 but not by 400, so it has no 29 February.
    QTest::newRow("not a leap year") << "1900" + Y + "2" + M + "29" + D << QDate();
    QTest::newRow("year zero") << "0" + Y + "1" + M + "1" + D << QDate();
    // 0x82 0x93 is one character; the 0x93 0xFA after its lead byte is no
    // day marker, so the title has none.
    QTest::newRow("marker bytes across characters") << "2000" + Y + "11" + M + "\x82\x93\xfa\x40" << QDate();
    QTest::newRow("empty") << QByteArray() << QDate();
}

void TestEntryTitle::toDate()
{
    QFETCH(QByteArray, title);
    QFETCH(QDate, date);
    const auto got = EntryTitle::toDate(title);
    // An invalid date in the table stands for no result, so both must agree before the value is
    // compared.
    QCOMPARE(got.has_value(), date.isValid());
    if (got)
        QCOMPARE(*got, date);
}

void TestEntryTitle::namesFile_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<bool>("names");

    QTest::newRow("day") << "2000" + Y + "11" + M + "20" + D << true;
    QTest::newRow("edited label with blanks and brackets") << "20" + D + " (\x90\xb0\x82\xea)" << true;
    // The first character is 95 5C. Its second byte equals a backslash but is no separator, so a
    // search byte by byte would wrongly refuse this title.
    QTest::newRow("second byte 0x5C") << sjis("\x95\x5c\x8e\xa6") << true;
    QTest::newRow("dot dot") << sjis("..") << true; // "...TXT" stays in the folder
    QTest::newRow("slash") << sjis("../etc/passwd") << false;
    QTest::newRow("backslash") << sjis("a\\b") << false;
    QTest::newRow("tab") << sjis("a\tb") << false;
    QTest::newRow("escape character") << sjis("a\x1b") << false;
    // A lead byte at the end has no second byte and so forms no character.
    QTest::newRow("stray lead byte") << sjis("a\x81") << false;
    QTest::newRow("unassigned byte") << sjis("a\xa0") << false;
    // With nothing before the extension there would be no name.
    QTest::newRow("empty") << QByteArray() << false;
}

void TestEntryTitle::namesFile()
{
    QFETCH(QByteArray, title);
    QFETCH(bool, names);
    QCOMPARE(EntryTitle::namesFile(title), names);
}

QTEST_APPLESS_MAIN(TestEntryTitle)
#include "tst_entrytitle.moc"
