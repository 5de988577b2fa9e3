// Which entry files are read as UTF-8: the cases another editor's files
// bring, and the code page 932 texts that must never be taken for them.

#include "entries/core/EntryEncoding.h"
#include "entries/core/EntryText.h"
#include "platform/Cp932.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// Gives the code page 932 bytes of a text. The result is taken with no fallback, so rows may only
// pass characters that code page 932 has.
QByteArray sj(const QString &text)
{
    return Cp932::encode(text).value();
}

// Bytes as a compressed picture holds them: no pattern, and here no NUL
// either, so that only the share of odd characters can tell.
QByteArray noise(int size)
{
    // The start value is fixed, so each run gets the same bytes and a failure can be repeated.
    // Unsigned arithmetic wraps at 2^32 by definition, and the sequence relies on that.
    QByteArray bytes;
    quint32 state = 2000'11'20;
    while (bytes.size() < size) {
        state = state * 1664525u + 1013904223u;
        // The top eight bits are used because the low bits of such a sequence repeat after few
        // steps. A zero is skipped, so the loop goes on until size other bytes are there.
        if (const char b = char(state >> 24); b != '\0')
            bytes.append(b);
    }
    return bytes;
}

} // namespace

// Each _data slot fills a table, and Qt Test runs the slot of the same name once per row. kind()
// checks the chosen encoding and the text that comes of it; looksLikeText() asks whether the same
// reader takes the bytes for text or for binary data.
class TestEntryEncoding final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kind_data();
    void kind();
    void looksLikeText_data();
    void looksLikeText();
};

void TestEntryEncoding::kind_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<EntryEncoding::Kind>("kind");
    QTest::addColumn<QString>("text"); // what the editor shows

    // This constant hides the namespace Cp932 for plain use only. Before :: just namespaces, types
    // and templates are looked up, so Cp932::decode below still reaches the function.
    const EntryEncoding::Kind Cp932 = EntryEncoding::Cp932;
    const EntryEncoding::Kind Utf8 = EntryEncoding::Utf8;

    // Never mistaken for UTF-8.
    QTest::newRow("empty") << QByteArray() << Cp932 << QString();
    QTest::newRow("pure ASCII") << "Dear diary,\r\nrain.\r\n"_ba << Cp932 << u"Dear diary,\nrain.\n"_s;
    QTest::newRow("code page 932 sentence")
        << sj(u"今日は晴れ。\r\n散歩に行った。"_s) << Cp932 << u"今日は晴れ。\n散歩に行った。"_s;
    // あ is 82 A0. UTF-8 has 82 only as a continuation byte, so a single character already rules it
    // out.
    QTest::newRow("one kana") << sj(u"あ"_s) << Cp932 << u"あ"_s;
    QTest::newRow("one kanji") << sj(u"日"_s) << Cp932 << u"日"_s;
    // The bytes are C3 BD: two half-width kana, or the one letter ý. Valid UTF-8 is therefore not
    // reason enough to read a file as UTF-8.
    QTest::newRow("half-width kana that is valid UTF-8 (ý)") << sj(u"ﾃｽ"_s) << Cp932 << u"ﾃｽ"_s;
    QTest::newRow("half-width kana that is valid UTF-8 (ء)") << sj(u"ﾘ｡"_s) << Cp932 << u"ﾘ｡"_s;
    QTest::newRow("half-width kana words") << sj(u"ﾃﾞｰﾀ ｶﾞ ｱﾙ"_s) << Cp932 << u"ﾃﾞｰﾀ ｶﾞ ｱﾙ"_s;
    // The bytes are E3 81 82 EA. The first three are あ in UTF-8, but EA then lacks its
    // continuation bytes.
    QTest::newRow("kanji whose bytes begin like UTF-8 (縺れ)") << sj(u"縺れ"_s) << Cp932 << u"縺れ"_s;
    // A byte that has no reading is kept as U+F700 plus its value, here 81 as U+F781.
    QTest::newRow("stray lead byte") << "a\x81"_ba << Cp932 << u"a\uF781"_s;
    QTest::newRow("NUL in otherwise valid UTF-8") << "\xE6\x97\xA5\0"_ba << Cp932 << Cp932::decode("\xE6\x97\xA5\0"_ba);
    // The mark does not decide alone: the 82 behind it cannot begin a UTF-8 character.
    QTest::newRow("byte order mark, then code page 932")
        << "\xEF\xBB\xBF\x82\xA0"_ba << Cp932 << Cp932::decode("\xEF\xBB\xBF\x82\xA0"_ba);
    // The two readings are equally sensible: the journal's own encoding wins.
    QTest::newRow("accented Latin only") << "caf\xC3\xA9"_ba << Cp932 << u"cafﾃｩ"_s;

    // Other editors' UTF-8.
    QTest::newRow("UTF-8 sentence") << u"今日は晴れ。\n散歩に行った。"_s.toUtf8() << Utf8
                                    << u"今日は晴れ。\n散歩に行った。"_s;
    // E9 9B A8 splits into a kanji and a half-width kana with no byte left over, so both readings
    // are valid and only their likelihood can decide.
    QTest::newRow("one kanji that reads clean as code page 932 (髮ｨ)") << u"雨"_s.toUtf8() << Utf8 << u"雨"_s;
    QTest::newRow("long vowel mark (繝ｼ)") << u"ー"_s.toUtf8() << Utf8 << u"ー"_s;
    QTest::newRow("two kanji (譚ｱ莠ｬ)") << u"東京"_s.toUtf8() << Utf8 << u"東京"_s;
    QTest::newRow("katakana (繝｡繝｢)") << u"メモ"_s.toUtf8() << Utf8 << u"メモ"_s;
    QTest::newRow("one kanji (荳 and a stray byte)") << u"一"_s.toUtf8() << Utf8 << u"一"_s;
    QTest::newRow("with an emoji") << u"晴れ😀"_s.toUtf8() << Utf8 << u"晴れ😀"_s;
    QTest::newRow("accented Latin beside Japanese") << u"café で朝食"_s.toUtf8() << Utf8 << u"café で朝食"_s;
    // The literal is split because a, b and c are hexadecimal digits and would be drawn into the
    // last escape. The mark turns plain ASCII into UTF-8 and does not appear in the text.
    QTest::newRow("byte order mark and ASCII") << "\xEF\xBB\xBF"
                                                  "abc"_ba
                                               << Utf8 << u"abc"_s;
    QTest::newRow("byte order mark, lone LF and CR") << "\xEF\xBB\xBF"
                                                        "a\nb\rc"_ba
                                                     << Utf8 << u"a\nb\nc"_s;
}

void TestEntryEncoding::kind()
{
    QFETCH(QByteArray, bytes);
    QFETCH(EntryEncoding::Kind, kind);
    QFETCH(QString, text);
    QCOMPARE(EntryEncoding::of(bytes), kind);
    // The reader must come to the same answer as of(), and its text must fit that answer.
    const EntryText::Read read = EntryText::fromFile(bytes);
    QCOMPARE(read.encoding, kind);
    QCOMPARE(read.text, text);
}

void TestEntryEncoding::looksLikeText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("text");

    const QByteArray sentence = sj(u"今日は晴れ。散歩に行った。\r\n"_s);
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ASCII") << "Dear diary,\r\nrain.\r\n"_ba << true;
    QTest::newRow("code page 932") << sentence.repeated(20) << true;
    QTest::newRow("UTF-8") << u"今日は晴れ。\n"_s.toUtf8().repeated(20) << true;
    QTest::newRow("tabs and form feeds") << "a\tb\fc\td\r\n"_ba.repeated(10) << true;
    // One odd character in five would be over the limit that the ten and nine character rows set,
    // so this mark must not count as one.
    QTest::newRow("old editor's end-of-file mark") << "memo\x1A"_ba << true;
    QTest::newRow("one stray byte in a long text") << sentence.repeated(5) + "\x81" + sentence << true;
    // One in ten is still text, one in nine is not: the limit itself is allowed.
    QTest::newRow("one control in ten characters") << "\x1B"
                                                      "abcdefghi"_ba
                                                   << true;
    QTest::newRow("one control in nine characters") << "\x1B"
                                                       "abcdefgh"_ba
                                                    << false;
    QTest::newRow("one NUL in a long text") << sentence.repeated(50) + '\0' << false;
    QTest::newRow("PNG picture") << "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10"_ba + noise(400) << false;
    QTest::newRow("data without NUL") << noise(4000) << false;
    // Only the beginning of a long file is weighed; a NUL counts anywhere.
    QTest::newRow("data after the weighed beginning")
        << QByteArray(EntryText::BinarySampleChars, 'a') + noise(4000) << true;
    // The same beginning as in the row before, but a single NUL behind it is enough.
    QTest::newRow("NUL after the weighed beginning") << QByteArray(EntryText::BinarySampleChars, 'a') + '\0' << false;
    QTest::newRow("UTF-8 full of C1 controls") << u"\u0085\u0091a"_s.toUtf8().repeated(10) << false;
}

void TestEntryEncoding::looksLikeText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, text);
    const EntryText::Read read = EntryText::fromFile(bytes);
    QCOMPARE(!read.binary, text);
}

QTEST_APPLESS_MAIN(TestEntryEncoding)
#include "tst_entryencoding.moc"
