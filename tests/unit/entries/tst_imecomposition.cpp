// The input method's events as two entry editors of one program meet them,
// and which commits each editor applies.

#include "entries/core/ImeComposition.h"
#include "entries/core/VirtualKey.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// One event in one of the two editors, A or B.
struct Step
{
    enum class Act {
        Show, // the input method shows text as the composition
        Commit, // a commit with no composition after it
        Empty, // an event with neither: a composition hidden, or the one
               // that comes as an editor takes the focus
        Key, // a key press reaches the editor
        FocusLost,
    };
    char editor;
    Act act;
    // Empty by default, so that the steps that carry no text can be built from the editor and the
    // act alone.
    QString text = {};
};
using Steps = QList<Step>;

Step show(char editor, const QString &text)
{
    return {editor, Step::Act::Show, text};
}
Step commit(char editor, const QString &text)
{
    return {editor, Step::Act::Commit, text};
}
Step empty(char editor)
{
    return {editor, Step::Act::Empty};
}
Step key(char editor)
{
    return {editor, Step::Act::Key};
}
Step focusLost(char editor)
{
    return {editor, Step::Act::FocusLost};
}

} // namespace

// QTest keeps the cells of its tables in QVariant, so the list of steps has to be a metatype. The
// macro must stand outside any namespace.
Q_DECLARE_METATYPE(Steps)

class TestImeComposition final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commits_data();
    void commits();
};

void TestImeComposition::commits_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("inA"); // the commits A applied, joined
    QTest::addColumn<QString>("inB");

    // The rows built on leftOpen compare later commits with this text. The repeat is told from a
    // real commit by what comes between, since the text itself is the same.
    const QString nikki = u"にっき"_s;
    // Qt commits the open composition into A as B takes the focus.
    const Steps leftOpen{show('A', u"に"_s), show('A', nikki), commit('A', nikki), focusLost('A')};

    // A applies the word at the focus change. B then gets the same word with nothing composed or
    // typed there, so it is dropped and inB stays empty.
    QTest::newRow("left open, repeated into the next editor")
        << (leftOpen + Steps{empty('B'), commit('B', nikki)}) << nikki << QString();
    QTest::newRow("left open, repeated without the empty event")
        << (leftOpen + Steps{commit('B', nikki)}) << nikki << QString();
    QTest::newRow("left open, repeated back into the same editor")
        << (leftOpen + Steps{empty('A'), commit('A', nikki)}) << nikki << QString();
    // Neither B's empty event nor its loss of the focus ends the wait for the repeat: A's second
    // commit is still dropped, and inA holds the word once, not twice.
    QTest::newRow("left open, the focus on again before the repeat")
        << (leftOpen + Steps{empty('B'), focusLost('B'), commit('A', nikki)}) << nikki << QString();
    // One repeat is dropped, not every equal text: B's first commit goes, the second follows a
    // composition of its own and is applied.
    QTest::newRow("left open, repeated, then the same typed in the next editor")
        << (leftOpen + Steps{empty('B'), commit('B', nikki), show('B', nikki), commit('B', nikki)}) << nikki << nikki;
    QTest::newRow("left open, not repeated, the same composed next")
        << (leftOpen + Steps{empty('B'), show('B', u"に"_s), show('B', nikki), commit('B', nikki)}) << nikki << nikki;
    // No composition is shown in B here. The key press alone ends the wait for a repeat, so the
    // equal commit counts as new.
    QTest::newRow("left open, not repeated, a key, then the same committed")
        << (leftOpen + Steps{key('B'), commit('B', nikki)}) << nikki << nikki;
    QTest::newRow("left open, another text committed next")
        << (leftOpen + Steps{commit('B', u"日記"_s)}) << nikki << u"日記"_s;
    // The empty event after A's commit shows the composition was already closed when the focus
    // moved. Nothing is left to be repeated, and B applies the same word.
    QTest::newRow("committed by the input method, then the focus moved")
        << Steps{show('A', nikki), commit('A', nikki), empty('A'), focusLost('A'), empty('B'), commit('B', nikki)}
        << nikki << nikki;
    // A joins both parts, 今日は and 天気. What B must drop is the part that was open at the focus
    // change, 天気, not the whole sentence.
    QTest::newRow("part committed, the rest left open")
        << Steps{show('A', u"今日は天気"_s), commit('A', u"今日は"_s), show('A', u"天気"_s),
                 commit('A', u"天気"_s),     focusLost('A'),           empty('B'),
                 commit('B', u"天気"_s)}
        << u"今日は天気"_s << QString();
    // The empty event cancels か, so the commit that follows in A is dropped. As A applied nothing,
    // B's か is no repeat and is applied.
    QTest::newRow("cancelled, Qt's copy dropped, nothing to repeat")
        << Steps{show('A', u"か"_s), empty('A'), commit('A', u"か"_s), focusLost('A'), commit('B', u"か"_s)}
        << QString() << u"か"_s;
    QTest::newRow("no composition when the focus moved")
        << Steps{commit('A', u"あ"_s), key('A'), focusLost('A'), commit('B', u"あ"_s)} << u"あ"_s << u"あ"_s;
}

void TestImeComposition::commits()
{
    QFETCH(Steps, steps);
    QFETCH(QString, inA);
    QFETCH(QString, inB);
    // Shared by both editors: it is how a commit in A can decide what B does with the next one.
    // Declared first, so that it outlives them.
    ImeComposition::Context context;
    ImeComposition a(context);
    ImeComposition b(context);
    QString applied[2];
    for (const Step &step : steps) {
        // Without this check a mistyped letter would quietly run as editor B.
        QVERIFY(step.editor == 'A' || step.editor == 'B');
        ImeComposition &editor = step.editor == 'A' ? a : b;
        QString &landed = applied[step.editor == 'A' ? 0 : 1];
        switch (step.act) {
        case Step::Act::Show:
            // A composition being shown carries no commit, and the answer must still be Apply,
            // even while a repeat is awaited.
            QCOMPARE(editor.event(step.text, QString(), 0), ImeComposition::Commit::Apply);
            continue;
        case Step::Act::Commit:
            if (editor.event(QString(), step.text, 0) == ImeComposition::Commit::Apply)
                landed += step.text;
            continue;
        case Step::Act::Empty:
            editor.event(QString(), QString(), 0);
            continue;
        case Step::Act::Key:
            editor.keyPressed(VirtualKey::fromQtKey(Qt::Key_A));
            continue;
        case Step::Act::FocusLost:
            editor.focusLost();
            continue;
        }
        // Each case continues the loop, so this is reached just by an act that has no case.
        QFAIL("a step this test does not know");
    }
    QCOMPARE(applied[0], inA);
    QCOMPARE(applied[1], inB);
}

QTEST_APPLESS_MAIN(TestImeComposition)
#include "tst_imecomposition.moc"
