#include "tests/gui/GuiHelpers.h"
#include "tests/support/JournalFolder.h"

#include "app/DateTreeView.h"
#include "app/FMain.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QMdiArea>
#include <QTest>
#include <QTextCharFormat>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// Qt's ibus input context as the editor meets it. It keeps a copy of the
// composition it last passed on: hiding the composition leaves the copy,
// showing it again sends the copy, a commit from the input method clears it,
// and QInputMethod::commit(), which Qt's widgets call when the editor loses
// the focus or closes, sends the copy as a commit.
class IbusContext final
{
public:
    explicit IbusContext(QWidget *editor)
        : m_editor(editor)
    {
    }

    void updatePreedit(const QString &text)
    {
        m_attributes.clear();
        if (!text.isEmpty()) {
            QTextCharFormat underline;
            underline.setFontUnderline(true);
            m_attributes.append({QInputMethodEvent::TextFormat, 0, int(text.size()), underline});
            m_attributes.append({QInputMethodEvent::Cursor, int(text.size()), 1, QVariant()});
        }
        m_preedit = text;
        QInputMethodEvent event(m_preedit, m_attributes);
        QApplication::sendEvent(m_editor, &event);
    }

    void commitText(const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(m_editor, &event);
        m_preedit.clear();
        m_attributes.clear();
    }

    void hidePreedit()
    {
        QInputMethodEvent event(QString(), {});
        QApplication::sendEvent(m_editor, &event);
    }

    void showPreedit()
    {
        QInputMethodEvent event(m_preedit, m_attributes);
        QApplication::sendEvent(m_editor, &event);
    }

    // DeleteSurroundingText: the characters before the caret; the copy stays.
    void deleteBefore(int characters)
    {
        QInputMethodEvent event;
        event.setCommitString(QString(), -characters, characters);
        QApplication::sendEvent(m_editor, &event);
    }

    void commitByQt()
    {
        if (!m_preedit.isEmpty()) {
            QInputMethodEvent event;
            event.setCommitString(m_preedit);
            QApplication::sendEvent(m_editor, &event);
        }
        m_preedit.clear();
        m_attributes.clear();
    }

private:
    QWidget *m_editor;
    QString m_preedit;
    QList<QInputMethodEvent::Attribute> m_attributes;
};

// One thing the input method or the person does.
struct Step
{
    enum class Act {
        Compose, // the input method shows text as the composition
        Commit, // the input method commits text
        // The input method hides the composition: how it ends one it
        // cancels (Esc, or BackSpace over its last character).
        Hide,
        Show, // the input method shows the hidden composition again
        DeleteBefore, // the input method deletes `count` characters before the caret
        // Keys the input method lets through (it is off, or they are no
        // composing keys).
        Type,
        Key, // press and release reach the editor
        KeyUp, // only the release does: the input method took the press
        SelectAll,
        Leave, // the focus goes to the tree (Qt's commit first)
    };
    Act act;
    QString text = {};
    int count = 0;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
using Steps = QList<Step>;

Step compose(const QString &text)
{
    return {Step::Act::Compose, text};
}

Step commit(const QString &text)
{
    return {Step::Act::Commit, text};
}

Step deleteBefore(int characters)
{
    return {Step::Act::DeleteBefore, QString(), characters};
}

Step type(const QString &keys)
{
    return {Step::Act::Type, keys};
}

Step key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {Step::Act::Key, QString(), 0, key, modifiers};
}

Step keyUp(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {Step::Act::KeyUp, QString(), 0, key, modifiers};
}

const Step Hide{Step::Act::Hide};
const Step Show{Step::Act::Show};
const Step SelectAll{Step::Act::SelectAll};
const Step Leave{Step::Act::Leave};

const QString Day = u"2000年11月20日.TXT"_s;
const QByteArray Templates = "[Input]\r\n114=[T3]\r\n118=[T7]\r\n"_ba;

} // namespace

class TestInputMethod final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compositions_data();
    void compositions();
    void compositionAcrossWindows_data();
    void compositionAcrossWindows();
};

// After the steps the window closes as Qt closes it: Qt's commit, then the
// window goes and saves.
void TestInputMethod::compositions_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QByteArray>("settings");

    const QByteArray nothing = "<missing>"_ba;

    QTest::newRow("converted and committed")
        << Steps{compose(u"に"_s), compose(u"にっき"_s), compose(u"日記"_s), commit(u"日記"_s), Hide} << u"日記"_s
        << sj(u"日記"_s) << Templates;
    QTest::newRow("committed as composed") << Steps{compose(u"まいなす"_s), commit(u"まいなす"_s), Hide, Leave}
                                           << u"まいなす"_s << sj(u"まいなす"_s) << Templates;
    QTest::newRow("cancelled, typed, left")
        << Steps{compose(u"まいなす"_s), Hide, type(u"abc"_s), Leave} << u"abc"_s << "abc"_ba << Templates;
    QTest::newRow("cancelled, typed, closed")
        << Steps{compose(u"か"_s), Hide, type(u"xyz"_s)} << u"xyz"_s << "xyz"_ba << Templates;
    QTest::newRow("cancelled, hidden twice, left twice")
        << Steps{type(u"a"_s), compose(u"か"_s), Hide, Hide, Leave, Leave} << u"a"_s << "a"_ba << Templates;
    QTest::newRow("cancelled, text before it deleted, left")
        << Steps{type(u"ab"_s), compose(u"か"_s), Hide, deleteBefore(1), Leave} << u"a"_s << "a"_ba << Templates;
    QTest::newRow("cancelled, nothing else") << Steps{compose(u"にっき"_s), Hide} << QString() << nothing << Templates;
    QTest::newRow("cancelled, then the same composed and committed")
        << Steps{compose(u"まいなす"_s), Hide, type(u"abc"_s), compose(u"まいなす"_s),
                 commit(u"まいなす"_s),  Hide, Leave}
        << u"abcまいなす"_s << sj(u"abcまいなす"_s) << Templates;
    QTest::newRow("cancelled, then the same composed and left open")
        << Steps{compose(u"まいなす"_s), Hide, compose(u"まいなす"_s), Leave} << u"まいなす"_s << sj(u"まいなす"_s)
        << Templates;
    QTest::newRow("hidden and shown again, left")
        << Steps{compose(u"かな"_s), Hide, Show, Leave} << u"かな"_s << sj(u"かな"_s) << Templates;
    QTest::newRow("hidden and shown again, committed")
        << Steps{compose(u"かな"_s), Hide, Show, commit(u"仮名"_s), Hide} << u"仮名"_s << sj(u"仮名"_s) << Templates;
    QTest::newRow("hidden, then a commit of the input method's own")
        << Steps{compose(u"まいなす"_s), Hide, commit(u"まい"_s)} << u"まい"_s << sj(u"まい"_s) << Templates;
    QTest::newRow("part committed, the rest left open")
        << Steps{compose(u"今日は天気"_s), commit(u"今日は"_s), compose(u"天気"_s), Leave} << u"今日は天気"_s
        << sj(u"今日は天気"_s) << Templates;
    QTest::newRow("part committed, the rest cancelled")
        << Steps{compose(u"今日は天気"_s), commit(u"今日は"_s), compose(u"天気"_s), Hide, Leave} << u"今日は"_s
        << sj(u"今日は"_s) << Templates;
    QTest::newRow("closed during a composition")
        << Steps{type(u"a"_s), compose(u"にっき"_s)} << u"a"_s << sj(u"aにっき"_s) << Templates;
    QTest::newRow("refused commit, then left")
        << Steps{type(u"a"_s), compose(u"한"_s), commit(u"한"_s), Hide, Leave} << u"a"_s << "a"_ba << Templates;
    QTest::newRow("JIS variant committed") << Steps{compose(u"1〜2"_s), commit(u"1〜2"_s), Hide} << u"1〜2"_s
                                           << "1\x81\x60"
                                              "2"_ba
                                           << Templates;

    QTest::newRow("F3 commits the composition, its release comes through")
        << Steps{compose(u"にっき"_s), commit(u"にっき"_s), Hide, keyUp(Qt::Key_F3)} << u"にっき"_s << sj(u"にっき"_s)
        << Templates;
    QTest::newRow("F7 converts, its release comes through")
        << Steps{compose(u"にっき"_s), compose(u"ニッキ"_s), keyUp(Qt::Key_F7), commit(u"ニッキ"_s), Hide}
        << u"ニッキ"_s << sj(u"ニッキ"_s) << Templates;
    QTest::newRow("F3 passed on during a composition")
        << Steps{compose(u"にっき"_s), key(Qt::Key_F3), commit(u"にっき"_s), Hide} << u"にっき"_s << sj(u"にっき"_s)
        << Templates;
    QTest::newRow("Shift+F3 during a composition stores nothing")
        << Steps{type(u"ab"_s), SelectAll, compose(u"x"_s), keyUp(Qt::Key_F3, Qt::ShiftModifier), commit(u"x"_s), Hide}
        << u"x"_s << "x"_ba << Templates;
    QTest::newRow("F3 release whose press went elsewhere")
        << Steps{type(u"a"_s), keyUp(Qt::Key_F3)} << u"a"_s << "a"_ba << Templates;
    QTest::newRow("F3, no composition") << Steps{key(Qt::Key_F3)} << u"[T3]"_s << "[T3]"_ba << Templates;
    QTest::newRow("F7 after a commit") << Steps{compose(u"日記"_s), commit(u"日記"_s), Hide, key(Qt::Key_F7)}
                                       << u"日記[T7]"_s << sj(u"日記[T7]"_s) << Templates;
    QTest::newRow("F3 after a cancel") << Steps{compose(u"か"_s), Hide, key(Qt::Key_F3), Leave} << u"[T3]"_s
                                       << "[T3]"_ba << Templates;
    QTest::newRow("Shift+F3, no composition")
        << Steps{type(u"ab"_s), SelectAll, key(Qt::Key_F3, Qt::ShiftModifier)} << u"ab"_s << "ab"_ba
        << "[Input]\r\n114=ab\r\n118=[T7]\r\n"_ba;
}

void TestInputMethod::compositions()
{
    QFETCH(Steps, steps);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    QFETCH(QByteArray, settings);
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, Templates);
    TMainForm form(journal.root());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).value(0);
    QVERIFY(entry);
    MemoEdit *memo = entry->Memo;
    QTRY_COMPARE(QApplication::focusWidget(), memo);
    IbusContext ibus(memo);

    for (const Step &step : steps) {
        switch (step.act) {
        case Step::Act::Compose:
            ibus.updatePreedit(step.text);
            continue;
        case Step::Act::Commit:
            ibus.commitText(step.text);
            continue;
        case Step::Act::Hide:
            ibus.hidePreedit();
            continue;
        case Step::Act::Show:
            ibus.showPreedit();
            continue;
        case Step::Act::DeleteBefore:
            ibus.deleteBefore(step.count);
            continue;
        case Step::Act::Type:
            memo->setFocus();
            QTest::keyClicks(memo, step.text);
            continue;
        case Step::Act::SelectAll:
            memo->selectAll();
            continue;
        case Step::Act::Leave:
            ibus.commitByQt();
            form.TreeView->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), form.TreeView);
            continue;
        case Step::Act::Key:
        case Step::Act::KeyUp:
            memo->setFocus();
            if (step.act == Step::Act::Key)
                QTest::keyPress(memo, step.key, step.modifiers);
            QTest::keyRelease(memo, step.key, step.modifiers);
            continue;
        }
        QFAIL("a step this test does not know");
    }
    QCOMPARE(memo->text(), shown);

    ibus.commitByQt();
    delete entry;
    QCOMPARE(journal.read(Day), saved);
    QCOMPARE(journal.read(u"Quillory.ini"_s), settings);
    QVERIFY(journal.errors.isEmpty());
}

// Two entry windows, the day's (A) and the next day's (B). Qt's ibus input
// context is one for the program: when the focus moves from one editor to
// another with a composition open, Qt commits it into the editor losing
// the focus, and the input method, reset, commits it again into the one
// that has the focus by then.
void TestInputMethod::compositionAcrossWindows_data()
{
    QTest::addColumn<bool>("repeated"); // the input method commits it again
    QTest::addColumn<QString>("typedInB"); // composed and committed in B afterwards
    QTest::addColumn<QByteArray>("savedA");
    QTest::addColumn<QByteArray>("savedB");

    const QByteArray nothing = "<missing>"_ba;
    QTest::newRow("repeated by the input method") << true << QString() << sj(u"にっき"_s) << nothing;
    QTest::newRow("repeated, then the same word in B") << true << u"にっき"_s << sj(u"にっき"_s) << sj(u"にっき"_s);
    QTest::newRow("not repeated, then the same word in B")
        << false << u"にっき"_s << sj(u"にっき"_s) << sj(u"にっき"_s);
}

void TestInputMethod::compositionAcrossWindows()
{
    QFETCH(bool, repeated);
    QFETCH(QString, typedInB);
    QFETCH(QByteArray, savedA);
    QFETCH(QByteArray, savedB);
    JournalFolder journal;
    TMainForm form(journal.root());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenDateEntry(QDate(2000, 11, 20));
    form.OpenDateEntry(QDate(2000, 11, 21));
    form.TileWindowMenuItemClick();
    const QList<TMemoForm *> entries = entryWindows(form);
    QCOMPARE(entries.size(), 2);
    MemoEdit *a = entries[0]->Memo;
    MemoEdit *b = entries[1]->Memo;
    a->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), a);

    IbusContext inA(a);
    inA.updatePreedit(u"に"_s);
    inA.updatePreedit(u"にっき"_s);
    // The click into B: Qt's commit, then the focus moves.
    inA.commitByQt();
    b->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), b);
    IbusContext inB(b);
    inB.hidePreedit(); // what comes as B takes the focus
    if (repeated)
        inB.commitText(u"にっき"_s);
    if (!typedInB.isEmpty()) {
        inB.updatePreedit(typedInB);
        inB.commitText(typedInB);
        inB.hidePreedit();
    }
    QCOMPARE(a->text(), u"にっき"_s);
    QCOMPARE(b->text(), typedInB);

    delete entries[1];
    delete entries[0];
    QCOMPARE(journal.read(Day), savedA);
    QCOMPARE(journal.read(u"2000年11月21日.TXT"_s), savedB);
    QVERIFY(journal.errors.isEmpty());
}

QTEST_MAIN(TestInputMethod)
#include "tst_inputmethod.moc"
