/*
 * Pins down how CP932 bytes turn into QString and back, and how a byte search keeps to character
 * boundaries. Slots ending in _data fill the table for the slot of the same name, which then runs
 * once per row. Well-formed bytes must decode, count as clean and encode to themselves, while
 * malformed ones must survive the same trip through escape characters that encode turns back into
 * bytes. Text the code page cannot hold is refused as a whole, and the offending characters are
 * reported separately. The slots share no state, so their order does not matter.
 */
#include "platform/Cp932.h"

#include <QStringDecoder>
#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

class TestCp932 final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodeText_data();
    void decodeText();
    void roundTripKeepsBytes_data();
    void roundTripKeepsBytes();
    void agreesWithConverterForEverySingleByte();
    void encodeJisVariants_data();
    void encodeJisVariants();
    void refusesWhatCannotBeHeld_data();
    void refusesWhatCannotBeHeld();
    void indexOfOnBoundaries_data();
    void indexOfOnBoundaries();
};

void TestCp932::decodeText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("markers") << "\x94\x4e\x8c\x8e\x93\xfa"_ba << u"年月日"_s;
    // The literal is cut after each hex escape because \x swallows every hex digit that follows:
    // "\x4e11" would be one number, not 0x4E and the digits 11.
    QTest::newRow("day title") << "2000\x94\x4e"
                                  "11\x8c\x8e"
                                  "20\x93\xfa"_ba
                               << u"2000年11月20日"_s;
    QTest::newRow("half-width katakana") << "\xb1\xb2"_ba << u"ｱｲ"_s;
    // Second byte 0x5C is an ordinary trail byte, not a backslash.
    QTest::newRow("trail 0x5C") << "\x95\x5c\x8e\xa6"_ba << u"表示"_s;
    QTest::newRow("backslash") << "a\\b"_ba << u"a\\b"_s;
    QTest::newRow("NEC circled one") << "\x87\x40"_ba << u"①"_s;
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestCp932::decodeText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Cp932::decode(bytes), text);
    QVERIFY(Cp932::isClean(bytes));
    QCOMPARE(Cp932::encode(text).value_or("<none>"_ba), bytes);
}

void TestCp932::roundTripKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Number of escape characters expected in the decoded text; -1 leaves the count and the
    // isClean check out.
    QTest::addColumn<int>("escapes");

    QTest::newRow("NUL inside") << "ab\0cd"_ba << 1;
    QTest::newRow("lone lead at end") << "abc\x94"_ba << 1;
    QTest::newRow("lead before LF") << "\x94\n"_ba << 1;
    QTest::newRow("unassigned single bytes") << "\x80\xa0\xfd\xfe\xff"_ba << 5;
    // The character behind this pair has a second code in the IBM extension rows, so a plain
    // decode could not tell encode which bytes to restore. An escape keeps them apart.
    QTest::newRow("NEC-selected IBM duplicate") << "\xed\x40"_ba << 1;
    QTest::newRow("bad trail then marker") << "\x81\x20\x93\xfa"_ba << 1;
    QTest::newRow("clean mixed") << "memo \x83\x81\x83\x82\r\n"_ba << 0;
    // From 0x81 on, neighbouring values can join into pairs, so this row checks the bytes alone
    // and gives no escape count.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    QTest::newRow("every byte") << all << -1;
}

void TestCp932::roundTripKeepsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, escapes);
    const QString text = Cp932::decode(bytes);
    QCOMPARE(Cp932::encode(text).value_or("<none>"_ba), bytes);
    if (escapes >= 0) {
        const auto n = std::count_if(text.cbegin(), text.cend(), [](QChar c) { return Cp932::isEscape(c.unicode()); });
        QCOMPARE(int(n), escapes);
        QCOMPARE(Cp932::isClean(bytes), escapes == 0);
    }
}

void TestCp932::agreesWithConverterForEverySingleByte()
{
    // The decoder takes a shortcut for printable ASCII; it must say what the
    // converter says.
    QStringDecoder decoder("windows-31j");
    for (int b = 0x20; b < 0x7F; ++b) {
        const QByteArray one(1, char(b));
        QCOMPARE(Cp932::decode(one), decoder.decode(one));
    }
}

// These characters work in one direction. CP932 decodes 0x81 0x60 to U+FF5E, not to the wave dash
// U+301C, so such rows would fail in decodeText and are checked through encode alone.
void TestCp932::encodeJisVariants_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("wave dash") << u"\u301C"_s << "\x81\x60"_ba;
    QTest::newRow("double vertical line") << u"\u2016"_s << "\x81\x61"_ba;
    QTest::newRow("minus sign") << u"\u2212"_s << "\x81\x7c"_ba;
    QTest::newRow("em dash") << u"\u2014"_s << "\x81\x5c"_ba;
    QTest::newRow("cent") << u"\u00A2"_s << "\x81\x91"_ba;
    QTest::newRow("pound") << u"\u00A3"_s << "\x81\x92"_ba;
    QTest::newRow("not") << u"\u00AC"_s << "\x81\xca"_ba;
    QTest::newRow("inside text") << u"1\u301C2"_s
                                 << "1\x81\x60"
                                    "2"_ba;
}

void TestCp932::encodeJisVariants()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Cp932::encode(text).value_or("<none>"_ba), bytes);
    QVERIFY(Cp932::unencodable(text).isEmpty());
}

void TestCp932::refusesWhatCannotBeHeld_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bad");

    QTest::newRow("emoji") << u"今日\U0001F600です"_s << u"\U0001F600"_s;
    // A refused character is listed once however often it occurs, in order of first appearance.
    QTest::newRow("hangul twice") << u"a한b한"_s << u"한"_s;
    QTest::newRow("two kinds") << u"é→ü"_s << u"éü"_s;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QString(QChar(0xD800));
}

void TestCp932::refusesWhatCannotBeHeld()
{
    QFETCH(QString, text);
    QFETCH(QString, bad);
    QVERIFY(!Cp932::encode(text).has_value());
    QCOMPARE(Cp932::unencodable(text), bad);
}

void TestCp932::indexOfOnBoundaries_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("index");

    const QByteArray day = "\x93\xfa"_ba;
    QTest::newRow("found") << "20\x93\xfa"_ba << day << 0 << 2;
    QTest::newRow("missing") << "20"_ba << day << 0 << -1;
    // 0x82 0x93 is one character, 0xFA 0x40 the next: the 0x93 0xFA pair
    // straddles them and is no marker.
    QTest::newRow("straddles two characters") << "\x82\x93\xfa\x40"_ba << day << 0 << -1;
    QTest::newRow("straddle then real") << "\x82\x93\xfa\x40\x93\xfa"_ba << day << 0 << 4;
    // Offset 1 lies inside the first character, so the search moves on to the next boundary, 2,
    // and matches there.
    QTest::newRow("from skips first") << "\x93\xfa\x93\xfa"_ba << day << 1 << 2;
    QTest::newRow("half-width kana is one byte") << "\xb1\x93\xfa"_ba << day << 0 << 1;
    // 0x85 is a lead byte, but no character starts 0x85 0x5C or 0x85 0x82:
    // it decodes to an escape on its own and the next byte starts a
    // character, as the user sees it.
    QTest::newRow("byte after a stray lead byte") << "\x85\x5c"_ba
                                                  << "\\"_ba << 0 << 1;
    QTest::newRow("marker after a stray lead byte") << "\x85\x93\xfa"_ba << day << 0 << 1;
    QTest::newRow("straddle after a stray lead byte") << "\x85\x82\x93\xfa\x40"_ba << day << 0 << -1;
    // An empty needle matches at the first boundary at or after the start: from 1, inside the
    // pair, that is 2, the end of the text.
    QTest::newRow("empty needle inside a character") << "\x93\xfa"_ba << QByteArray() << 1 << 2;
    QTest::newRow("empty needle at the end") << "ab"_ba << QByteArray() << 2 << 2;
    QTest::newRow("empty needle from before the start") << "ab"_ba << QByteArray() << -3 << 0;
    QTest::newRow("from before the start") << "a\x93\xfa"_ba << day << -3 << 1;
}

void TestCp932::indexOfOnBoundaries()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, needle);
    QFETCH(int, from);
    QFETCH(int, index);
    QCOMPARE(Cp932::indexOf(text, needle, from), qsizetype(index));
}

QTEST_APPLESS_MAIN(TestCp932)
#include "tst_cp932.moc"
