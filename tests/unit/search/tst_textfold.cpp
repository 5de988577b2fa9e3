/*
 * Checks that folding makes equal characters match and that a match found in folded text can be
 * traced back to the text as shown. The first test searches one string through
 * CorpusSearch::firstIn(); the second calls TextFold::fold() and then original(), which must undo
 * it; the third compares the position and length of a match, counted in the unfolded text. Each
 * test takes its rows from the method with the same name and _data.
 */
#include "search/CorpusSearch.h"
#include "search/SearchQuery.h"
#include "search/TextFold.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

// What a person takes for the same characters must be found by each other;
// what differs must not.
class TestTextFold final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void equal_data();
    void equal();
    void originalComesBack_data();
    void originalComesBack();
    void matchInShownText_data();
    void matchInShownText();
};

void TestTextFold::equal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    // The second argument of SearchQuery: when true, hiragana and katakana match each other.
    QTest::addColumn<bool>("kanaAlike");
    QTest::addColumn<bool>("found");

    QTest::newRow("ASCII case") << u"Walked to the Station"_s << u"STATION"_s << false << true;
    QTest::newRow("full-width letters") << u"ＷＡＬＫ"_s << u"walk"_s << false << true;
    QTest::newRow("letters to full-width") << u"walk"_s << u"ｗａｌｋ"_s << false << true;
    QTest::newRow("full-width digits") << u"１２時"_s << u"12時"_s << false << true;
    QTest::newRow("full-width symbols") << u"＃（メモ）！"_s << u"#(メモ)!"_s << false << true;
    QTest::newRow("full-width blank in text") << u"朝　昼"_s << u"朝 昼"_s << false << true;
    QTest::newRow("half-width katakana") << u"ﾃﾚﾋﾞを見た"_s << u"テレビ"_s << false << true;
    // ｶ and its mark are two characters in the text but one, ガ, in the query, so folding has to
    // join them.
    QTest::newRow("half-width voiced mark") << u"ｶﾞｿﾘﾝ"_s << u"ガソリン"_s << false << true;
    QTest::newRow("half-width semi-voiced mark") << u"ﾊﾟｿｺﾝ"_s << u"パソコン"_s << false << true;
    QTest::newRow("query in half width") << u"ガソリン"_s << u"ｶﾞｿﾘﾝ"_s << false << true;
    QTest::newRow("voiced u") << u"ｳﾞｧｲｵﾘﾝ"_s << u"ヴァイオリン"_s << false << true;
    QTest::newRow("half-width long vowel") << u"ｺｰﾋｰ"_s << u"コーヒー"_s << false << true;
    QTest::newRow("half-width punctuation") << u"｢はい｣､と言った｡"_s << u"「はい」、と言った。"_s << false << true;
    QTest::newRow("combining mark in the query") << u"ガス"_s << u"カ\u3099ス"_s << false << true;
    // From here to the not sign: Shift JIS tables disagree on which code point such a sign gets,
    // so the same sign may come in either form. The ASCII tilde and hyphen have to match them too.
    QTest::newRow("wave dash and full-width tilde") << u"3時～5時"_s << u"3時〜5時"_s << false << true;
    QTest::newRow("wave dash and ASCII tilde") << u"3時〜5時"_s << u"3時~5時"_s << false << true;
    QTest::newRow("minus sign") << u"－5度"_s << u"−5度"_s << false << true;
    QTest::newRow("minus sign and hyphen") << u"-5度"_s << u"−5度"_s << false << true;
    QTest::newRow("em dash") << u"朝―夜"_s << u"朝—夜"_s << false << true;
    QTest::newRow("double vertical line") << u"a∥b"_s << u"a‖b"_s << false << true;
    QTest::newRow("cent sign") << u"５￠"_s << u"5¢"_s << false << true;
    QTest::newRow("pound sign") << u"￡10"_s << u"£10"_s << false << true;
    QTest::newRow("not sign") << u"￢A"_s << u"¬a"_s << false << true;

    QTest::newRow("hiragana is not katakana") << u"かめら"_s << u"カメラ"_s << false << false;
    QTest::newRow("unvoiced is not voiced") << u"カラス"_s << u"ガラス"_s << false << false;
    // The mark must be joined, not dropped: with it dropped the text would read カラス and カラ would
    // be found.
    QTest::newRow("voiced kana holds no unvoiced one") << u"ｶﾞﾗｽ"_s << u"カラ"_s << false << false;
    QTest::newRow("accents stay") << u"café"_s << u"cafe"_s << false << false;
    QTest::newRow("only ASCII case folds") << u"Ä"_s << u"ä"_s << false << false;
    QTest::newRow("kanji stay apart") << u"雨"_s << u"雪"_s << false << false;

    QTest::newRow("switch: hiragana is katakana") << u"かめら"_s << u"カメラ"_s << true << true;
    QTest::newRow("switch: katakana is hiragana") << u"カメラ"_s << u"かめら"_s << true << true;
    QTest::newRow("switch: voiced") << u"ガラス"_s << u"がらす"_s << true << true;
    QTest::newRow("switch: half-width voiced") << u"ｶﾞﾗｽ"_s << u"がらす"_s << true << true;
    QTest::newRow("switch: mixed") << u"ぱソこン"_s << u"パそコん"_s << true << true;
    QTest::newRow("switch: iteration mark") << u"こゝろ"_s << u"コヽロ"_s << true << true;
    QTest::newRow("switch keeps voicing apart") << u"かめら"_s << u"ガメラ"_s << true << false;
}

void TestTextFold::equal()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(bool, kanaAlike);
    QFETCH(bool, found);
    QCOMPARE(CorpusSearch::firstIn(text, SearchQuery(query, kanaAlike)).has_value(), found);
}

void TestTextFold::originalComesBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << u"今日は雨。散歩はやめた。"_s;
    QTest::newRow("case and widths") << u"Walk ＷＡＬＫ １２ ～ 〜"_s;
    // ア has no voiced form to join with, so its mark has to come through on its own.
    QTest::newRow("joined marks") << u"ｶﾞｿﾘﾝとﾊﾟｿｺﾝ、ｱﾞ"_s;
    QTest::newRow("marks alone") << u"ﾞﾟ"_s;
    QTest::newRow("escapes and breaks") << u"a\uF781b\r\nc\n"_s;
}

void TestTextFold::originalComesBack()
{
    QFETCH(QString, text);
    std::vector<char16_t> folded;
    std::vector<TextFold::Origin> origins;
    // Folding loses the difference between ガ and ｶﾞ, so origins has to keep what original() needs
    // to rebuild the text.
    TextFold::fold(text, folded, origins);
    std::vector<quint32> offsets;
    const QString back =
        TextFold::original(folded.data(), 0, quint32(folded.size()), origins.data(), origins.size(), &offsets);
    QCOMPARE(back, text);
    // One offset for each character of the original, not of the folded text: ｶﾞ counts as two.
    QCOMPARE(offsets.size(), size_t(text.size()));
    // Folding what is folded changes nothing.
    const QString once = QString::fromUtf16(folded.data(), qsizetype(folded.size()));
    QCOMPARE(TextFold::folded(once), once);
}

void TestTextFold::matchInShownText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("length");

    QTest::newRow("plain") << u"朝は雨、夜も雨"_s << u"雨"_s << qsizetype(2) << qsizetype(1);
    // Folded, 雨 stands at 3 in ガスと雨; the shown text has ｶ and ﾞ apart, so the position is 4.
    QTest::newRow("after a joined mark") << u"ｶﾞｽと雨"_s << u"雨"_s << qsizetype(4) << qsizetype(1);
    // Four folded characters, ガソリン, cover five shown ones, hence the length of 5.
    QTest::newRow("joined marks inside") << u"今日ｶﾞｿﾘﾝ"_s << u"ガソリン"_s << qsizetype(2) << qsizetype(5);
    // The place in the text decides, not the order in the query: 散歩 at 0 comes before 雨 at 5.
    QTest::newRow("earliest of the words") << u"散歩の後で雨"_s << u"雨 散歩"_s << qsizetype(0) << qsizetype(2);
}

void TestTextFold::matchInShownText()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, length);
    const auto match = CorpusSearch::firstIn(text, SearchQuery(query, false));
    // Reading an empty match is undefined, so a missing one has to end the test here.
    QVERIFY(match);
    QCOMPARE(match->position, position);
    QCOMPARE(match->length, length);
}

QTEST_GUILESS_MAIN(TestTextFold)
#include "tst_textfold.moc"
