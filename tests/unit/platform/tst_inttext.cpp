/*
 * Checks how IntText reads text as a signed 32-bit number and writes one back. Qt Test runs a slot
 * once per row of the table its _data partner fills, and the slot fetches the columns by name, so
 * names and types must agree in both. The parse rows fix the grammar; the later slots check what
 * is built around it: an exception that quotes the text, the decimal form, and a fallback for
 * settings.
 */
#include "platform/AppError.h"
#include "platform/IntText.h"

#include <QTest>

#include <limits>

using namespace Quillory;
using namespace Qt::StringLiterals;

class TestIntText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void toIntGivesTheNumber();
    void toIntNamesTheText_data();
    void toIntNamesTheText();
    void formatRoundTrips_data();
    void formatRoundTrips();
    void readSetting_data();
    void readSetting();
};

void TestIntText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    // Held as int, the type of the value column, because Qt Test stops on a cell streamed with
    // another type.
    const int min = std::numeric_limits<qint32>::min();
    const int max = std::numeric_limits<qint32>::max();

    QTest::newRow("plain") << u"12"_s << true << 12;
    QTest::newRow("zero") << u"0"_s << true << 0;
    QTest::newRow("leading zeros") << u"012"_s << true << 12;
    // Leading blanks are skipped when they are spaces; a tab in the same place makes the text
    // invalid.
    QTest::newRow("leading spaces") << u"  12"_s << true << 12;
    QTest::newRow("leading tab") << u"\t12"_s << false << 0;
    QTest::newRow("trailing space") << u"12 "_s << false << 0;
    QTest::newRow("space inside") << u"1 2"_s << false << 0;
    QTest::newRow("trailing letters") << u"12abc"_s << false << 0;
    QTest::newRow("plus") << u"+12"_s << true << 12;
    QTest::newRow("minus") << u"-5"_s << true << -5;
    QTest::newRow("minus zero") << u"-0"_s << true << 0;
    QTest::newRow("dollar") << u"$10"_s << true << 16;
    QTest::newRow("x") << u"x10"_s << true << 16;
    QTest::newRow("X") << u"X10"_s << true << 16;
    QTest::newRow("0x") << u"0x10"_s << true << 16;
    QTest::newRow("0X") << u"0X10"_s << true << 16;
    // The digits count 10 * 16 + 15 = 175.
    QTest::newRow("hex digits either case") << u"$aF"_s << true << 175;
    QTest::newRow("minus dollar") << u"-$10"_s << true << -16;
    QTest::newRow("plus 0x") << u"+0x1F"_s << true << 31;
    QTest::newRow("spaces then sign then hex") << u"  -x10"_s << true << -16;
    // Hex digits give a 32-bit pattern, not a magnitude: $FFFFFFFF has all bits set, which is -1
    // as a qint32. A sign is applied after that, so the next row negates -1 and gets 1.
    QTest::newRow("32-bit pattern") << u"$FFFFFFFF"_s << true << -1;
    QTest::newRow("negated pattern") << u"-$FFFFFFFF"_s << true << 1;
    QTest::newRow("pattern of the minimum") << u"$80000000"_s << true << min;
    // The limit is on the value, not on the number of digits: nine digits pass here, while the
    // nine of $100000000 need a 33rd bit and fail.
    QTest::newRow("hex with leading zeros") << u"$000000010"_s << true << 16;
    QTest::newRow("hex over 32 bits") << u"$100000000"_s << false << 0;
    QTest::newRow("bad hex digit") << u"$1G"_s << false << 0;
    QTest::newRow("decimal maximum") << u"2147483647"_s << true << max;
    // The minimum has a magnitude one above the maximum, so reading the digits into a positive
    // qint32 before negating would overflow.
    QTest::newRow("decimal minimum") << u"-2147483648"_s << true << min;
    // Decimal text does not wrap as hex does: this is the same magnitude as $80000000, yet it is
    // refused.
    QTest::newRow("decimal over maximum") << u"2147483648"_s << false << 0;
    QTest::newRow("decimal under minimum") << u"-2147483649"_s << false << 0;
    // Too big even for 64 bits, so a wider accumulator alone does not catch it.
    QTest::newRow("far too long") << u"99999999999999999999999"_s << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("spaces only") << u"   "_s << false << 0;
    QTest::newRow("sign only") << u"-"_s << false << 0;
    QTest::newRow("dollar only") << u"$"_s << false << 0;
    QTest::newRow("0x only") << u"0x"_s << false << 0;
    QTest::newRow("space after sign") << u"- 5"_s << false << 0;
    QTest::newRow("two signs") << u"--5"_s << false << 0;
    QTest::newRow("mixed signs") << u"+-5"_s << false << 0;
    QTest::newRow("sign after prefix") << u"$-5"_s << false << 0;
    // These are digits to Unicode but not ASCII ones, so a general digit test on QChar would
    // wrongly accept them.
    QTest::newRow("full-width digits") << u"１２"_s << false << 0;
}

// Both overloads must agree: the settings give bytes, the font size field
// gives a QString.
void TestIntText::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);

    const std::optional<qint32> fromString = IntText::parse(QStringView(text));
    const QByteArray bytes = text.toUtf8();
    const std::optional<qint32> fromBytes = IntText::parse(QByteArrayView(bytes));

    // A failed QCOMPARE returns from the slot, so neither optional is dereferenced below unless it
    // holds a number. For invalid rows the 0 in the value column is filler.
    QCOMPARE(fromString.has_value(), valid);
    QCOMPARE(fromBytes.has_value(), valid);
    if (valid) {
        QCOMPARE(*fromString, value);
        QCOMPARE(*fromBytes, value);
    }
}

void TestIntText::toIntGivesTheNumber()
{
    QCOMPARE(IntText::toInt(u" 0x10"), 16);
    QCOMPARE(IntText::toInt(u"-2147483648"), std::numeric_limits<qint32>::min());
}

void TestIntText::toIntNamesTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << QString() << u"'' は整数ではありません"_s;
    // The message quotes the text untrimmed, which lets the reader see the space that made it
    // fail.
    QTest::newRow("trailing space") << u"12 "_s << u"'12 ' は整数ではありません"_s;
    QTest::newRow("Japanese") << u"十二"_s << u"'十二' は整数ではありません"_s;
}

void TestIntText::toIntNamesTheText()
{
    QFETCH(QString, text);
    QFETCH(QString, message);

    try {
        IntText::toInt(text);
        // Reached when toInt returns instead of throwing; without it a missing exception would
        // pass unnoticed.
        QFAIL("no conversion error");
    } catch (const AppError &error) {
        QCOMPARE(error.message(), message);
    }
}

void TestIntText::formatRoundTrips_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("zero") << 0 << "0"_ba;
    QTest::newRow("positive") << 12 << "12"_ba;
    QTest::newRow("negative") << -5 << "-5"_ba;
    QTest::newRow("maximum") << std::numeric_limits<qint32>::max() << "2147483647"_ba;
    QTest::newRow("minimum") << std::numeric_limits<qint32>::min() << "-2147483648"_ba;
}

void TestIntText::formatRoundTrips()
{
    QFETCH(int, value);
    QFETCH(QByteArray, text);

    QCOMPARE(IntText::format(value), text);
    // Comparing whole optionals makes an empty result fail as well, with no dereference.
    QCOMPARE(IntText::parse(QByteArrayView(text)), std::optional<qint32>(value));
}

void TestIntText::readSetting_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");

    // The fallback is 77 throughout, so that a wrong 0 shows.
    QTest::newRow("decimal") << "12"_ba << 12;
    QTest::newRow("negative") << "-5"_ba << -5;
    QTest::newRow("leading space") << " 7"_ba << 7;
    QTest::newRow("0x") << "0x10"_ba << 16;
    QTest::newRow("0X lower digits") << "0X1f"_ba << 31;
    QTest::newRow("0x pattern") << "0xFFFFFFFF"_ba << -1;
    // The low 32 bits are all ones, so dropping the extra bit would give -1 instead of the
    // fallback.
    QTest::newRow("0x over 32 bits") << "0x1FFFFFFFF"_ba << 77;
    QTest::newRow("0x alone") << "0x"_ba << 77;
    // A number routine handed the rest after the prefix might take a sign or a space there; both
    // must lead to the fallback.
    QTest::newRow("0x then sign") << "0x-5"_ba << 77;
    QTest::newRow("0x then space") << "0x 5"_ba << 77;
    QTest::newRow("dollar") << "$10"_ba << 16;
    QTest::newRow("signed 0x") << "-0x10"_ba << -16;
    QTest::newRow("empty") << QByteArray() << 77;
    QTest::newRow("word") << "true"_ba << 77;
    QTest::newRow("trailing space") << "12 "_ba << 77;
    QTest::newRow("too big") << "2147483648"_ba << 77;
}

void TestIntText::readSetting()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);

    QCOMPARE(IntText::readSetting(text, 77), expected);
}

// No application object is created, so the tested code has to work without one.
QTEST_APPLESS_MAIN(TestIntText)
#include "tst_inttext.moc"
