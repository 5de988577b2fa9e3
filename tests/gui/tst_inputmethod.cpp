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

const QString Day = u"2000年11月20日.TXT"_s;
const QByteArray Templates = "[Input]\r\n114=[T3]\r\n118=[T7]\r\n"_ba;

} // namespace

class TestInputMethod final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compositions_data();
    void compositions();
};

// Each step is one thing the input method or the person does:
//   "p:text"  the input method shows text as the composition
//   "c:text"  the input method commits text
//   "hide"    the input method hides the composition (how it ends one it
//             cancels: Esc, or BackSpace over its last character)
//   "show"    the input method shows the hidden composition again
//   "del:n"   the input method deletes n characters before the caret
//   "type:s"  keys the input method lets through (it is off, or they are
//             no composing keys)
//   "F3", "S-F3"        a function key, press and release reach the editor
//   "F3 up", "S-F3 up"  only the release does: the input method took the press
//   "select"  everything selected
//   "leave"   the focus goes to the tree (Qt's commit first)
// At the end the window closes as Qt closes it: Qt's commit, then the window
// goes and saves.
void TestInputMethod::compositions_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QByteArray>("settings");

    const QByteArray nothing = "<missing>"_ba;

    QTest::newRow("converted and committed")
        << QStringList{u"p:に"_s, u"p:にっき"_s, u"p:日記"_s, u"c:日記"_s, u"hide"_s} << u"日記"_s << sj(u"日記"_s)
        << Templates;
    QTest::newRow("committed as composed") << QStringList{u"p:まいなす"_s, u"c:まいなす"_s, u"hide"_s, u"leave"_s}
                                           << u"まいなす"_s << sj(u"まいなす"_s) << Templates;
    QTest::newRow("cancelled, typed, left")
        << QStringList{u"p:まいなす"_s, u"hide"_s, u"type:abc"_s, u"leave"_s} << u"abc"_s << "abc"_ba << Templates;
    QTest::newRow("cancelled, typed, closed")
        << QStringList{u"p:か"_s, u"hide"_s, u"type:xyz"_s} << u"xyz"_s << "xyz"_ba << Templates;
    QTest::newRow("cancelled, hidden twice, left twice")
        << QStringList{u"type:a"_s, u"p:か"_s, u"hide"_s, u"hide"_s, u"leave"_s, u"leave"_s} << u"a"_s << "a"_ba
        << Templates;
    QTest::newRow("cancelled, text before it deleted, left")
        << QStringList{u"type:ab"_s, u"p:か"_s, u"hide"_s, u"del:1"_s, u"leave"_s} << u"a"_s << "a"_ba << Templates;
    QTest::newRow("cancelled, nothing else")
        << QStringList{u"p:にっき"_s, u"hide"_s} << QString() << nothing << Templates;
    QTest::newRow("cancelled, then the same composed and committed")
        << QStringList{u"p:まいなす"_s, u"hide"_s, u"type:abc"_s, u"p:まいなす"_s,
                       u"c:まいなす"_s, u"hide"_s, u"leave"_s}
        << u"abcまいなす"_s << sj(u"abcまいなす"_s) << Templates;
    QTest::newRow("cancelled, then the same composed and left open")
        << QStringList{u"p:まいなす"_s, u"hide"_s, u"p:まいなす"_s, u"leave"_s} << u"まいなす"_s << sj(u"まいなす"_s)
        << Templates;
    QTest::newRow("hidden and shown again, left")
        << QStringList{u"p:かな"_s, u"hide"_s, u"show"_s, u"leave"_s} << u"かな"_s << sj(u"かな"_s) << Templates;
    QTest::newRow("hidden and shown again, committed")
        << QStringList{u"p:かな"_s, u"hide"_s, u"show"_s, u"c:仮名"_s, u"hide"_s} << u"仮名"_s << sj(u"仮名"_s)
        << Templates;
    QTest::newRow("hidden, then a commit of the input method's own")
        << QStringList{u"p:まいなす"_s, u"hide"_s, u"c:まい"_s} << u"まい"_s << sj(u"まい"_s) << Templates;
    QTest::newRow("part committed, the rest left open")
        << QStringList{u"p:今日は天気"_s, u"c:今日は"_s, u"p:天気"_s, u"leave"_s} << u"今日は天気"_s
        << sj(u"今日は天気"_s) << Templates;
    QTest::newRow("part committed, the rest cancelled")
        << QStringList{u"p:今日は天気"_s, u"c:今日は"_s, u"p:天気"_s, u"hide"_s, u"leave"_s} << u"今日は"_s
        << sj(u"今日は"_s) << Templates;
    QTest::newRow("closed during a composition")
        << QStringList{u"type:a"_s, u"p:にっき"_s} << u"a"_s << sj(u"aにっき"_s) << Templates;
    QTest::newRow("refused commit, then left")
        << QStringList{u"type:a"_s, u"p:한"_s, u"c:한"_s, u"hide"_s, u"leave"_s} << u"a"_s << "a"_ba << Templates;
    QTest::newRow("JIS variant committed") << QStringList{u"p:1〜2"_s, u"c:1〜2"_s, u"hide"_s} << u"1〜2"_s
                                           << "1\x81\x60"
                                              "2"_ba
                                           << Templates;

    QTest::newRow("F3 commits the composition, its release comes through")
        << QStringList{u"p:にっき"_s, u"c:にっき"_s, u"hide"_s, u"F3 up"_s} << u"にっき"_s << sj(u"にっき"_s)
        << Templates;
    QTest::newRow("F7 converts, its release comes through")
        << QStringList{u"p:にっき"_s, u"p:ニッキ"_s, u"F7 up"_s, u"c:ニッキ"_s, u"hide"_s} << u"ニッキ"_s
        << sj(u"ニッキ"_s) << Templates;
    QTest::newRow("F3 passed on during a composition")
        << QStringList{u"p:にっき"_s, u"F3"_s, u"c:にっき"_s, u"hide"_s} << u"にっき"_s << sj(u"にっき"_s) << Templates;
    QTest::newRow("Shift+F3 during a composition stores nothing")
        << QStringList{u"type:ab"_s, u"select"_s, u"p:x"_s, u"S-F3 up"_s, u"c:x"_s, u"hide"_s} << u"x"_s << "x"_ba
        << Templates;
    QTest::newRow("F3 release whose press went elsewhere")
        << QStringList{u"type:a"_s, u"F3 up"_s} << u"a"_s << "a"_ba << Templates;
    QTest::newRow("F3, no composition") << QStringList{u"F3"_s} << u"[T3]"_s << "[T3]"_ba << Templates;
    QTest::newRow("F7 after a commit") << QStringList{u"p:日記"_s, u"c:日記"_s, u"hide"_s, u"F7"_s} << u"日記[T7]"_s
                                       << sj(u"日記[T7]"_s) << Templates;
    QTest::newRow("F3 after a cancel") << QStringList{u"p:か"_s, u"hide"_s, u"F3"_s, u"leave"_s} << u"[T3]"_s
                                       << "[T3]"_ba << Templates;
    QTest::newRow("Shift+F3, no composition") << QStringList{u"type:ab"_s, u"select"_s, u"S-F3"_s} << u"ab"_s << "ab"_ba
                                              << "[Input]\r\n114=ab\r\n118=[T7]\r\n"_ba;
}

void TestInputMethod::compositions()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    QFETCH(QByteArray, settings);
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, Templates);
    TMainForm form(journal.root());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = form.entryWindows().value(0);
    QVERIFY(entry);
    MemoEdit *memo = entry->Memo;
    QTRY_COMPARE(QApplication::focusWidget(), memo);
    IbusContext ibus(memo);

    for (const QString &step : steps) {
        const bool shift = step.startsWith(u"S-"_s);
        const QString name = shift ? step.mid(2) : step;
        const bool releaseOnly = name.endsWith(u" up"_s);
        const QString keyName = releaseOnly ? name.chopped(3) : name;
        if (step.startsWith(u"p:"_s)) {
            ibus.updatePreedit(step.mid(2));
        } else if (step.startsWith(u"c:"_s)) {
            ibus.commitText(step.mid(2));
        } else if (step == u"hide"_s) {
            ibus.hidePreedit();
        } else if (step == u"show"_s) {
            ibus.showPreedit();
        } else if (step.startsWith(u"del:"_s)) {
            ibus.deleteBefore(step.mid(4).toInt());
        } else if (step.startsWith(u"type:"_s)) {
            memo->setFocus();
            QTest::keyClicks(memo, step.mid(5));
        } else if (step == u"select"_s) {
            memo->selectAll();
        } else if (step == u"leave"_s) {
            ibus.commitByQt();
            form.TreeView->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), form.TreeView);
        } else if (keyName == u"F3"_s || keyName == u"F7"_s) {
            memo->setFocus();
            const Qt::Key key = keyName == u"F3"_s ? Qt::Key_F3 : Qt::Key_F7;
            const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
            if (!releaseOnly)
                QTest::keyPress(memo, key, modifiers);
            QTest::keyRelease(memo, key, modifiers);
        } else {
            QFAIL(qPrintable(u"unknown step "_s + step));
        }
    }
    QCOMPARE(memo->text(), shown);

    ibus.commitByQt();
    delete entry;
    QCOMPARE(journal.read(Day), saved);
    QCOMPARE(journal.read(u"Quillory.ini"_s), settings);
    QVERIFY(journal.errors.isEmpty());
}

QTEST_MAIN(TestInputMethod)
#include "tst_inputmethod.moc"
