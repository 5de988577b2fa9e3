/*
 * Feeds MatchStep::step() a text, a query and a selection, and compares the kind of outcome and
 * the place of the match with a table of rows. The rows agree on one order: matches are ranked by
 * where they start and then by where they end, and the step goes to the nearest one after or
 * before the selection, a caret being a selection of no length. Positions count UTF-16 units of
 * the text as it was given, so the match can be cut straight out of it.
 */
#include "search/MatchStep.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

// The keys that step through an opened entry's matches: where the next and
// the previous match lie from what is selected, by the search's own rules
// of sameness, in the positions the editor counts, and going round at
// either end.
class TestMatchStep final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void step_data();
    void step();
};

void TestMatchStep::step_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("kanaAlike");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionEnd"); // equal to the start: the caret
    QTest::addColumn<MatchStep::Direction>("direction");
    QTest::addColumn<MatchStep::Kind>("kind");
    QTest::addColumn<int>("position"); // of the match selected
    QTest::addColumn<QString>("selected"); // what the editor then shows selected

    using D = MatchStep::Direction;
    using K = MatchStep::Kind;
    // Matches lie at 0 to 1 and at 5 to 6; the rows on this text step between these two.
    const QString rain = u"雨。晴れ。雨。"_s;
    QTest::newRow("next from the caret at the start")
        << rain << u"雨"_s << false << 0 << 0 << D::Next << K::Found << 0 << u"雨"_s;
    QTest::newRow("next passes the match selected")
        << rain << u"雨"_s << false << 0 << 1 << D::Next << K::Found << 5 << u"雨"_s;
    QTest::newRow("next after the last goes round to the first")
        << rain << u"雨"_s << false << 5 << 6 << D::Next << K::WrappedAround << 0 << u"雨"_s;
    QTest::newRow("previous from the caret")
        << rain << u"雨"_s << false << 5 << 5 << D::Previous << K::Found << 0 << u"雨"_s;
    QTest::newRow("previous before the first goes round to the last")
        << rain << u"雨"_s << false << 0 << 1 << D::Previous << K::WrappedAround << 5 << u"雨"_s;
    // The ends come as 6 and 5 and have to be put in order first. Taken as they are, a start of 6
    // would make the match at 5, the one selected, look like the previous.
    QTest::newRow("a selection made backwards")
        << rain << u"雨"_s << false << 6 << 5 << D::Previous << K::Found << 0 << u"雨"_s;
    QTest::newRow("the only match, selected, comes round again")
        << u"晴れのち雨"_s << u"雨"_s << false << 4 << 5 << D::Next << K::WrappedAround << 4 << u"雨"_s;
    QTest::newRow("caret inside a match: next is beyond it")
        << u"散歩と散歩"_s << u"散歩"_s << false << 1 << 1 << D::Next << K::Found << 3 << u"散歩"_s;
    QTest::newRow("caret inside a match: previous is that one")
        << u"散歩と散歩"_s << u"散歩"_s << false << 1 << 1 << D::Previous << K::Found << 0 << u"散歩"_s;

    // What the search takes for the same is stepped on as well.
    QTest::newRow("ASCII case and full-width letters")
        << u"Walk and ＷＡＬＫ"_s << u"walk"_s << false << 0 << 4 << D::Next << K::Found << 9 << u"ＷＡＬＫ"_s;
    QTest::newRow("look-alike wave dashes")
        << u"3時〜5時と3時～5時"_s << u"～"_s << false << 2 << 3 << D::Next << K::Found << 8 << u"～"_s;
    // The match is five units long though the word has four, since ﾞ stands as a unit of its own.
    QTest::newRow("half-width katakana as the match")
        << u"ガソリンとｶﾞｿﾘﾝ"_s << u"ガソリン"_s << false << 0 << 4 << D::Next << K::Found << 5 << u"ｶﾞｿﾘﾝ"_s;
    QTest::newRow("and back from it") << u"ガソリンとｶﾞｿﾘﾝ"_s << u"ガソリン"_s << false << 5 << 10 << D::Previous
                                      << K::Found << 0 << u"ガソリン"_s;
    QTest::newRow("kana box off: katakana apart")
        << u"カメラとかめら"_s << u"かめら"_s << false << 0 << 0 << D::Next << K::Found << 4 << u"かめら"_s;
    QTest::newRow("kana box on: katakana found")
        << u"カメラとかめら"_s << u"かめら"_s << true << 0 << 0 << D::Next << K::Found << 0 << u"カメラ"_s;

    // Positions are the editor's, whatever folding made of what stands
    // before the match.
    QTest::newRow("after a half-width kana with its mark")
        << u"ｶﾞｿﾘﾝを入れて散歩"_s << u"散歩"_s << false << 0 << 0 << D::Next << K::Found << 9 << u"散歩"_s;
    QTest::newRow("after a combining mark")
        << u"カ\u3099ス、ガス"_s << u"ガス"_s << false << 0 << 3 << D::Next << K::Found << 4 << u"ガス"_s;
    // 𠮷 takes two units, so 散歩 begins at 7, not at 6.
    QTest::newRow("after a surrogate pair")
        << u"𠮷野家の前を散歩"_s << u"散歩"_s << false << 0 << 0 << D::Next << K::Found << 7 << u"散歩"_s;
    // Were the caret's 9 used in a text folded to ガソリン, which is one unit shorter, it would lie
    // inside the second 散歩 and step back onto that one.
    QTest::newRow("caret after the marks, previous")
        << u"散歩、ｶﾞｿﾘﾝ、散歩"_s << u"散歩"_s << false << 9 << 9 << D::Previous << K::Found << 0 << u"散歩"_s;

    // Words: each one's matches, in the order they stand.
    const QString walk = u"雨。散歩。雨。"_s;
    // The order in the text counts, not the order in the query.
    QTest::newRow("two words: the first in the text")
        << walk << u"散歩 雨"_s << false << 0 << 0 << D::Next << K::Found << 0 << u"雨"_s;
    QTest::newRow("two words: then the other word")
        << walk << u"散歩 雨"_s << false << 0 << 1 << D::Next << K::Found << 2 << u"散歩"_s;
    // 歩 starts inside the match selected, so the next match need not lie beyond the selection's
    // end: 1 comes after 0, and that is enough.
    QTest::newRow("a word inside another's match, next")
        << u"散歩"_s << u"散歩　歩"_s << false << 0 << 2 << D::Next << K::Found << 1 << u"歩"_s;
    QTest::newRow("a word inside another's match, previous")
        << u"散歩"_s << u"散歩　歩"_s << false << 1 << 2 << D::Previous << K::Found << 0 << u"散歩"_s;
    QTest::newRow("a word the text lacks does not hide the others")
        << u"雨"_s << u"雨 雪"_s << false << 0 << 0 << D::Next << K::Found << 0 << u"雨"_s;

    QTest::newRow("no match") << u"晴れ"_s << u"雨"_s << false << 0 << 0 << D::Next << K::NoMatch << -1 << QString();
    QTest::newRow("no match, previous") << u"晴れ"_s << u"雨"_s << false << 2 << 2 << D::Previous << K::NoMatch << -1
                                        << QString();
    // A full-width and an ordinary space: a query without a word in it matches nothing.
    QTest::newRow("empty query") << u"晴れ"_s << u"　 "_s << false << 0 << 0 << D::Next << K::NoMatch << -1
                                 << QString();
    QTest::newRow("empty text") << QString() << u"雨"_s << false << 0 << 0 << D::Next << K::NoMatch << -1 << QString();
}

void TestMatchStep::step()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(bool, kanaAlike);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionEnd);
    QFETCH(MatchStep::Direction, direction);
    QFETCH(MatchStep::Kind, kind);
    QFETCH(int, position);
    QFETCH(QString, selected);
    const MatchStep::Outcome outcome =
        MatchStep::step(text, SearchQuery(query, kanaAlike), selectionStart, selectionEnd, direction);
    QCOMPARE(outcome.kind, kind);
    // Without a match there is no position to compare; the -1 and the empty string in those rows
    // are not looked at.
    if (kind == MatchStep::Kind::NoMatch)
        return;
    QCOMPARE(outcome.match.position, position);
    // Cutting from the text as given checks the length too: ｶﾞｿﾘﾝ needs 5 units from position 5.
    QCOMPARE(text.mid(outcome.match.position, outcome.match.length), selected);
}

QTEST_APPLESS_MAIN(TestMatchStep)
#include "tst_matchstep.moc"
