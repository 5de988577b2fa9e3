/*
 * Drives the journal's main window by key, mouse, menu and input-method events and checks what the
 * search pane, entry windows, tree and date picker then show. Every test builds its own Searching,
 * which writes a small journal to a folder, opens the window on it and waits for the first sweep,
 * so no test depends on another's changes. Queries go in through type(), which returns once the
 * list holds the answer to the field's whole text; where a test compares without waiting, the
 * effect must come within the event itself. The expected texts count on 20 November 2000 as today
 * and on the exact wording of the sample entries.
 */
#include "tests/gui/GuiHelpers.h"
#include "tests/support/JournalFolder.h"

#include "app/DatePicker.h"
#include "app/DateTreeView.h"
#include "app/FMain.h"
#include "app/core/TreeNodes.h"
#include "app/search/SearchController.h"
#include "app/search/SearchPane.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "platform/Cp932.h"
#include "search/SearchResultsModel.h"
#include "search/SearchService.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// Key presses that carry each character, as a keyboard layout or an input
// method's commit delivers them (QTest's own take ASCII only).
void typeInto(QWidget *widget, const QString &text)
{
    // Each QChar goes out as its own press and release, so a character outside the basic plane
    // would arrive as two surrogate halves. The field reads the event's text, which is why
    // Key_unknown is enough for kana and kanji. sendEvent delivers at once: the field holds the
    // whole text when this returns, though the search may not have answered yet.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c == u' ' ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, c == u' ' ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A journal of four days, one of them missing from the tree, in the three
// places; the window shown and the search's start-up sweep done.
struct Searching
{
    Searching()
    {
        // The tree and the files differ on purpose: 20日 stands in the tree with no file behind it,
        // while 2000年10月5日 and 1999年11月20日 have files but no line in the tree. Tests for missing
        // days, bold days and earlier years rely on this.
        folder.write(u"Quillory.qix"_s, sj(u"2000年\r\n\t11月\r\n\t\t18日\r\n\t\t19日\r\n\t\t20日\r\n"_s));
        folder.write(u"2000年11月18日.TXT"_s, sj(u"晴れ。朝から川沿いを散歩した。\r\n午後は雨。"_s));
        // The word 散歩 stands twice here and once each on 18 November and 5 October, which gives
        // the 4 places in 3 entries expected below. Changing any of these texts shifts counts,
        // snippets and caret positions in several tests.
        folder.write(u"11月/2000年11月19日.TXT"_s, sj(u"曇り。図書館へ。\r\n小雨なので散歩はやめた。散歩は明日。"_s));
        folder.write(u"2000年/10月/2000年10月5日.TXT"_s, sj(u"雨のち晴れ。ｻﾝﾎﾟ日和。浜辺を散歩した。"_s));
        folder.write(u"1999年11月20日.TXT"_s, sj(u"去年の今日。雪。\r\n二行目"_s));
        form = std::make_unique<TMainForm>(folder.root());
        form->resize(1100, 650);
        // The service is looked up before show(), so the form must have created it in its
        // constructor. The spy has to be in place before the window appears, as it records only
        // signals sent after it was made.
        QSignalSpy finished(service(), &SearchService::sweepFinished);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(finished.wait(20000));
    }

    SearchPane *pane() const { return form->SearchResults; }
    // The search's own objects, found as a person finds the controls: by
    // what they are, not through accessors of the window.
    SearchController *controller() const { return form->findChild<SearchController *>(); }
    SearchService *service() const { return form->findChild<SearchService *>(); }
    // The cast gives null if the list ever gets a model of another class, such as a proxy; the
    // tests then crash at the first use instead of comparing wrong rows.
    SearchResultsModel *model() const { return qobject_cast<SearchResultsModel *>(pane()->ResultsList->model()); }

    // Types into the search field and waits until the list shows the answer.
    void type(const QString &text)
    {
        // The spy is new for each call, so an answer shown earlier cannot end the wait. Typing
        // goes on from what the field holds: after 散歩, type(u" 晴れ") asks for 散歩 晴れ, and a fresh
        // query needs clear() first.
        QSignalSpy shown(controller(), &SearchController::resultsShown);
        form->SearchEdit->setFocus();
        typeInto(form->SearchEdit, text);
        // Answers may come for a half-typed query, such as 散 on the way to 散歩. Comparing the
        // answer's own query with the field's text lets those pass and waits for the last one.
        // showsResults() is asked first, so results() is read only while the list holds an answer.
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && model()->showsResults()
                                     && model()->results()->query.typed() == form->SearchEdit->text(),
                                 10000);
    }

    QStringList shownTitles() const
    {
        // Takes the rows as they stand, so in the list for a day in earlier years the heading
        // comes out as the first title.
        QStringList out;
        for (int r = 0; r < model()->rowCount(); ++r)
            out.append(model()->index(r).data().toString());
        return out;
    }

    QString selectedTreeTitle() const
    {
        // The tree keeps titles as CP932 bytes, hence the decoding before a test compares them.
        // With no current node the result is an empty string, which matches no expected title.
        const TreeNode *node = treeNodes(*form)->node(form->TreeView->currentIndex());
        return node ? Cp932::decode(TreeNodes::title(node)) : QString();
    }

    TMemoForm *window(const QString &title) const
    {
        // Looks for the exact window title, which has no weekday: 2000年11月19日 here, but
        // 2000年11月19日（日） in the results list. Null means that no such window is open, and callers
        // check it before use.
        for (TMemoForm *f : entryWindows(*form)) {
            if (f->windowTitle() == title)
                return f;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the form goes first and the folder is still there
    // for anything its windows write on closing. Swapping the two would take the folder away from
    // under a living window.
    JournalFolder folder;
    std::unique_ptr<TMainForm> form;
};

// How the person brings the closed pane back.
enum class Reopening { CtrlF, ViewMenu, ClickIntoTheField };

// A step through the matches in the entry window in front.
enum class MatchKey { CtrlG, CtrlShiftG, NextMenuItem, PreviousMenuItem };

// How the date picker comes to another day.
enum class PickerMove { TreeClick, CalendarCloseUp, TypedIntoItsField };

void press(TMainForm &form, TMemoForm &window, MatchKey key)
{
    // The shortcuts go to the given window's text, while the menu items belong to the main form
    // and must find the entry window in front by themselves. For those two, the window argument
    // plays no part, so the caller has to have the right window in front. Every known key returns
    // from its case; only an unknown value reaches the QFAIL.
    switch (key) {
    case MatchKey::CtrlG:
        QTest::keyClick(window.Memo, Qt::Key_G, Qt::ControlModifier);
        return;
    case MatchKey::CtrlShiftG:
        QTest::keyClick(window.Memo, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        return;
    case MatchKey::NextMenuItem:
        form.NextMatchViewMenuItem->trigger();
        return;
    case MatchKey::PreviousMenuItem:
        form.PreviousMatchViewMenuItem->trigger();
        return;
    }
    QFAIL("a key this test does not know");
}

// What the entry window says over its text after a step; empty while it
// says nothing.
QString passingNotice(const TMemoForm &window)
{
    // isVisible() is also false while a parent is hidden, so a notice in a window that isn't shown
    // counts as no notice. The label's old text may outlast its display, which is why visibility
    // is asked first.
    return window.Memo->PassingNotice->isVisible() ? window.Memo->PassingNotice->text() : QString();
}

} // namespace

// QtTest runs each private slot as a test, except those ending in _data, which it calls beforehand
// to fill the rows for the slot of the same name. Their columns must match the QFETCH lines there
// in name and type.
class TestSearch final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typingShowsResultsNewestFirst();
    void enterOpensTheFirstMatchSelected();
    void clickOpensADayMissingFromTheTree();
    void composingTextIsNoQuery();
    void savesAreSearchedAtOnce();
    void reopenedPaneFollowsChanges_data();
    void reopenedPaneFollowsChanges();
    void kanaSwitch();
    void countsEntriesAndPlaces_data();
    void countsEntriesAndPlaces();
    void stepsThroughMatches_data();
    void stepsThroughMatches();
    void stepsFromTheOpenedResult();
    void onThisDay();
    void onThisDayFollowsThePicker_data();
    void onThisDayFollowsThePicker();
    void calendarMarksDaysWithEntries();
    void escapeClearsThenHides();
};

void TestSearch::typingShowsResultsNewestFirst()
{
    Searching s;
    QVERIFY(s.pane()->isHidden());
    s.type(u"散歩"_s);
    QVERIFY(s.pane()->isVisible());
    QCOMPARE(s.shownTitles(),
             (QStringList{u"2000年11月19日（日）"_s, u"2000年11月18日（土）"_s, u"2000年10月5日（木）"_s}));
    QCOMPARE(s.pane()->StatusLabel->text(), u"3件の日記に4か所見つかりました"_s);
    const QModelIndex first = s.model()->index(0);
    // The first row is 19 November with its two matches. The mark roles give a start and a length
    // within the snippet, not within the entry, so cutting the snippet by them must give back the
    // word.
    QCOMPARE(first.data(SearchResultsModel::CountRole).toInt(), 2);
    const QString snippet = first.data(SearchResultsModel::SnippetRole).toString();
    QCOMPARE(snippet.mid(first.data(SearchResultsModel::MarkStartRole).toInt(),
                         first.data(SearchResultsModel::MarkLengthRole).toInt()),
             u"散歩"_s);
    QVERIFY(!first.data(SearchResultsModel::MissingRole).toBool());
    QVERIFY(s.model()->index(2).data(SearchResultsModel::MissingRole).toBool());
    // Read aloud, a row says all it shows.
    QCOMPARE(s.model()->index(2).data(Qt::AccessibleTextRole).toString(),
             u"2000年10月5日（木）（ツリーにない日）　1か所　…晴れ。ｻﾝﾎﾟ日和。浜辺を散歩した。"_s);

    // A second word narrows; typing on replaces the answer.
    s.type(u" 晴れ"_s);
    // Both words must occur in an entry: 19 November has 散歩 twice but no 晴れ, so it drops out and
    // two days stay.
    QCOMPARE(s.shownTitles(), (QStringList{u"2000年11月18日（土）"_s, u"2000年10月5日（木）"_s}));
    // Without this the next character would be added to the old query and ask for 晴れ霧 as its
    // second word.
    s.form->SearchEdit->clear();
    s.type(u"霧"_s);
    QCOMPARE(s.shownTitles(), QStringList{});
    QCOMPARE(s.pane()->StatusLabel->text(), u"見つかりませんでした"_s);
}

void TestSearch::enterOpensTheFirstMatchSelected()
{
    Searching s;
    s.type(u"散歩"_s);
    QTest::keyClick(s.form->SearchEdit, Qt::Key_Return);
    TMemoForm *w = s.window(u"2000年11月19日"_s);
    QVERIFY(w);
    QCOMPARE(entryWindows(*s.form).size(), 1);
    const QTextCursor cursor = w->Memo->textCursor();
    QCOMPARE(cursor.selectedText(), u"散歩"_s);
    // Counted in the editor's text, where a line break is one character: eight characters in the
    // first line, the break at 8, and 小雨なので from 9 to 13. The file has two bytes for the break, so
    // an offset taken from the file would be too high.
    QCOMPARE(cursor.selectionStart(), 14); // the first of the two, after the line break
    QCOMPARE(s.selectedTreeTitle(), u"2000年11月19日"_s);
    QVERIFY(w->Memo->hasFocus() || QApplication::focusWidget() == w->Memo);

    // Down moves to the next result; Enter opens it.
    s.form->SearchEdit->setFocus();
    // The first result is the current one after the last Enter, so a single Down reaches 18
    // November. The field keeps the focus meanwhile: both keys are sent to it, not to the list.
    QTest::keyClick(s.form->SearchEdit, Qt::Key_Down);
    QTest::keyClick(s.form->SearchEdit, Qt::Key_Return);
    TMemoForm *next = s.window(u"2000年11月18日"_s);
    QVERIFY(next);
    QCOMPARE(next->Memo->textCursor().selectedText(), u"散歩"_s);
    QCOMPARE(s.selectedTreeTitle(), u"2000年11月18日"_s);
}

void TestSearch::clickOpensADayMissingFromTheTree()
{
    Searching s;
    s.type(u"さんぽ"_s); // ｻﾝﾎﾟ only with the switch: nothing without it
    QCOMPARE(s.shownTitles(), QStringList{});
    s.form->SearchEdit->clear();
    // Full-width katakana finds the half-width ｻﾝﾎﾟ without the switch, since only the width
    // differs. Hiragana above is another script and finds nothing.
    s.type(u"サンポ"_s);
    QCOMPARE(s.shownTitles(), QStringList{u"2000年10月5日（木）"_s});
    QListView *list = s.pane()->ResultsList;
    // visualRect() gives viewport coordinates, so the click has to go to the viewport and not to
    // the list widget, whose frame would shift the point.
    const QRect row = list->visualRect(s.model()->index(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    TMemoForm *w = s.window(u"2000年10月5日"_s);
    QVERIFY(w);
    QCOMPARE(w->Memo->textCursor().selectedText(), u"ｻﾝﾎﾟ"_s);
    // Added to the tree as the Today command adds a day, and selected.
    QCOMPARE(s.selectedTreeTitle(), u"2000年10月5日"_s);
    QVERIFY(treeLines(*s.form).contains(u"  5日"_s));
    // The row loses its mark without a new query: the list follows the tree when a day is added.
    QVERIFY(!s.model()->index(0).data(SearchResultsModel::MissingRole).toBool());
}

void TestSearch::composingTextIsNoQuery()
{
    Searching s;
    QSignalSpy shown(s.controller(), &SearchController::resultsShown);
    // What the search reads from the field: it must not move while an
    // input method composes.
    QSignalSpy changed(s.form->SearchEdit, &QLineEdit::textChanged);
    s.form->SearchEdit->setFocus();
    // A preedit string alone: the line edit draws it but leaves it out of text() and sends no
    // textChanged. The commit below carries the text in an event without any key press, so a
    // search started by keys would miss it.
    QInputMethodEvent composing(u"さんぽ"_s, {});
    QApplication::sendEvent(s.form->SearchEdit, &composing);
    QVERIFY(changed.isEmpty());
    QCOMPARE(s.form->SearchEdit->text(), QString());
    QVERIFY(!s.model()->showsResults());
    QInputMethodEvent committed;
    committed.setCommitString(u"散歩"_s);
    QApplication::sendEvent(s.form->SearchEdit, &committed);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
    QCOMPARE(s.model()->rowCount(), 3);
}

void TestSearch::savesAreSearchedAtOnce()
{
    Searching s;
    s.form->OpenEntry(sj(u"2000年11月18日"_s));
    TMemoForm *w = s.window(u"2000年11月18日"_s);
    QVERIFY(w);
    // Text goes in where the caret stands, so it is moved to the end first; the new line must
    // follow the old ones for the file comparison to hold. The editor's single line break is
    // written as \r\n.
    w->Memo->moveCursor(QTextCursor::End);
    w->Memo->insertPlainText(u"\n夕方に虹。"_s);
    delete w; // saves
    QCOMPARE(s.folder.read(u"2000年11月18日.TXT"_s),
             sj(u"晴れ。朝から川沿いを散歩した。\r\n午後は雨。\r\n夕方に虹。"_s));
    // Known before any event is handled: no sweep has seen the file yet.
    const auto found = s.service()->snapshot()->find(sj(u"2000年11月18日"_s));
    QVERIFY(found);
    // The snapshot is read straight after the delete, with no event loop in between, so the save
    // itself must hand the new text to the service.
    QVERIFY(found->chunk->original(*found->entry, 0, found->entry->textLength).endsWith(u"夕方に虹。"_s));

    s.type(u"虹"_s);
    QCOMPARE(s.shownTitles(), QStringList{u"2000年11月18日（土）"_s});
    // A save while the answer shows renews it.
    s.form->OpenEntry(sj(u"2000年11月19日"_s));
    TMemoForm *other = s.window(u"2000年11月19日"_s);
    QVERIFY(other);
    // No key is typed after this, so the second row can only come from the save of 19 November
    // while the answer for 虹 is on show. Being newer, it goes above 18 November.
    other->Memo->insertPlainText(u"虹"_s);
    QSignalSpy shown(s.controller(), &SearchController::resultsShown);
    delete other;
    QTRY_COMPARE_WITH_TIMEOUT(s.shownTitles(), (QStringList{u"2000年11月19日（日）"_s, u"2000年11月18日（土）"_s}),
                              10000);
}

void TestSearch::reopenedPaneFollowsChanges_data()
{
    QTest::addColumn<Reopening>("how");
    QTest::newRow("Ctrl+F") << Reopening::CtrlF;
    QTest::newRow("View menu") << Reopening::ViewMenu;
    QTest::newRow("click into the field") << Reopening::ClickIntoTheField;
}

void TestSearch::reopenedPaneFollowsChanges()
{
    QFETCH(Reopening, how);
    Searching s;
    s.type(u"散歩"_s);
    QCOMPARE(s.model()->rowCount(), 3);
    QTest::mouseClick(s.pane()->CloseButton, Qt::LeftButton);
    QVERIFY(s.pane()->isHidden());
    // Away from the field, or coming back to the window would show the
    // pane before the way under test does.
    s.form->TreeView->setFocus();

    // The journal changes while the pane is away: a day gains the word,
    // another loses it.
    s.form->OpenEntry(sj(u"2000年11月20日"_s));
    TMemoForm *w = s.window(u"2000年11月20日"_s);
    QVERIFY(w);
    // 20 November has no file yet; closing the window with text in it creates one. The day after
    // that loses the word because selectAll() makes the insertion replace everything.
    w->Memo->insertPlainText(u"夜に散歩。"_s);
    delete w;
    s.form->OpenEntry(sj(u"2000年11月18日"_s));
    w = s.window(u"2000年11月18日"_s);
    QVERIFY(w);
    w->Memo->selectAll();
    w->Memo->insertPlainText(u"一日中、家にいた。"_s);
    delete w;

    // Made only after both saves, so the answer counted below is one shown from here on. The pane
    // must still be hidden once the window is active, or the way under test would have nothing to
    // do.
    QSignalSpy shown(s.controller(), &SearchController::resultsShown);
    s.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
    QVERIFY(s.pane()->isHidden());
    switch (how) {
    case Reopening::CtrlF:
        QTest::keyClick(s.form->TreeView, Qt::Key_F, Qt::ControlModifier);
        break;
    case Reopening::ViewMenu:
        s.form->SearchViewMenuItem->trigger();
        break;
    case Reopening::ClickIntoTheField:
        QTest::mouseClick(s.form->SearchEdit, Qt::LeftButton);
        break;
    default:
        QFAIL("a way to reopen the pane this test does not know");
    }
    QVERIFY(s.pane()->isVisible());
    QCOMPARE(s.form->SearchEdit->text(), u"散歩"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
    // The titles tell a renewed list from the old one. The status line cannot: before, the days
    // had 2, 1 and 1 places, and now they have 1, 2 and 1, so both times it reads 4 places in 3
    // entries.
    QCOMPARE(s.shownTitles(),
             (QStringList{u"2000年11月20日（月）"_s, u"2000年11月19日（日）"_s, u"2000年10月5日（木）"_s}));
    QCOMPARE(s.pane()->StatusLabel->text(), u"3件の日記に4か所見つかりました"_s);
}

void TestSearch::kanaSwitch()
{
    Searching s;
    s.type(u"さんぽ"_s);
    QCOMPARE(s.shownTitles(), QStringList{});
    QSignalSpy shown(s.controller(), &SearchController::resultsShown);
    // A check box reacts only on its indicator and label, and a click in the middle of a wide one
    // may miss both. Five pixels from the left edge, at half height, lands on the indicator.
    QTest::mouseClick(s.pane()->KanaCheckBox, Qt::LeftButton, {}, QPoint(5, s.pane()->KanaCheckBox->height() / 2));
    QVERIFY(s.pane()->KanaCheckBox->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 10000);
    QCOMPARE(s.shownTitles(), QStringList{u"2000年10月5日（木）"_s});
}

void TestSearch::countsEntriesAndPlaces_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("places"); // what each row says of its matches, newest first

    QTest::newRow("a word twice in one entry")
        << u"散歩"_s << u"3件の日記に4か所見つかりました"_s << QStringList{u"2か所"_s, u"1か所"_s, u"1か所"_s};
    // Places add up over the words: 18 November and 5 October each have one 散歩 and one 晴れ, so 2
    // and 2 make 4.
    QTest::newRow("two words counted together")
        << u"散歩 晴れ"_s << u"2件の日記に4か所見つかりました"_s << QStringList{u"2か所"_s, u"2か所"_s};
    QTest::newRow("one entry") << u"図書館"_s << u"1件の日記に1か所見つかりました"_s << QStringList{u"1か所"_s};
    QTest::newRow("nothing") << u"霧"_s << u"見つかりませんでした"_s << QStringList{};
}

void TestSearch::countsEntriesAndPlaces()
{
    QFETCH(QString, query);
    QFETCH(QString, status);
    QFETCH(QStringList, places);
    Searching s;
    s.type(query);
    QCOMPARE(s.pane()->StatusLabel->text(), status);
    QStringList said;
    for (int r = 0; r < s.model()->rowCount(); ++r) {
        // What is read aloud: the title, then the places, then the text.
        const QStringList parts = s.model()->index(r).data(Qt::AccessibleTextRole).toString().split(u'　');
        QVERIFY(parts.size() >= 3);
        said.append(parts[1]);
    }
    QCOMPARE(said, places);
}

void TestSearch::stepsThroughMatches_data()
{
    QTest::addColumn<QString>("query"); // typed into the field; empty: none
    QTest::addColumn<QString>("title"); // the entry in front
    QTest::addColumn<QList<MatchKey>>("keys");
    QTest::addColumn<int>("position"); // of the selection afterwards
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("notice");

    // 曇り。図書館へ。\n小雨なので散歩はやめた。散歩は明日。
    const QString day19 = u"2000年11月19日"_s;
    using K = MatchKey;
    // The two matches start at 14 and 21. These entries are opened by title and not from the
    // results, so no match is selected and the caret stands at 0 before the first step.
    QTest::newRow("next from the caret") << u"散歩"_s << day19 << QList<K>{K::CtrlG} << 14 << u"散歩"_s << QString();
    QTest::newRow("next again") << u"散歩"_s << day19 << QList<K>{K::CtrlG, K::CtrlG} << 21 << u"散歩"_s << QString();
    QTest::newRow("past the last: round to the first")
        << u"散歩"_s << day19 << QList<K>{K::CtrlG, K::CtrlG, K::CtrlG} << 14 << u"散歩"_s << u"先頭に戻りました"_s;
    QTest::newRow("previous from the caret at the start: round to the last")
        << u"散歩"_s << day19 << QList<K>{K::CtrlShiftG} << 21 << u"散歩"_s << u"末尾に戻りました"_s;
    QTest::newRow("previous after next") << u"散歩"_s << day19 << QList<K>{K::CtrlG, K::CtrlG, K::CtrlShiftG} << 14
                                         << u"散歩"_s << QString();
    QTest::newRow("the View menu's items")
        << u"散歩"_s << day19 << QList<K>{K::NextMenuItem, K::NextMenuItem, K::PreviousMenuItem} << 14 << u"散歩"_s
        << QString();
    // The first step back goes round from 0 to 21 and shows the notice; the second goes from 21 to
    // 14 without going round, so the notice must be gone.
    QTest::newRow("a notice goes at the next plain step")
        << u"散歩"_s << day19 << QList<K>{K::CtrlShiftG, K::CtrlShiftG} << 14 << u"散歩"_s << QString();
    // 雨のち晴れ。ｻﾝﾎﾟ日和。浜辺を散歩した。: the half-width kana and its
    // mark are one character to the search, two to the editor.
    const QString day5 = u"2000年10月5日"_s;
    // Steps follow the order in the text, not in the query: サンポ is typed second but stands first,
    // at 6. ｻﾝﾎﾟ fills 6 to 9 in the editor, so 散歩 starts at 16; counted in the search's
    // characters, where ﾎﾟ is one, it would be 15.
    QTest::newRow("a half-width match") << u"散歩 サンポ"_s << day5 << QList<K>{K::CtrlG} << 6 << u"ｻﾝﾎﾟ"_s
                                        << QString();
    QTest::newRow("a match after half-width kana")
        << u"散歩 サンポ"_s << day5 << QList<K>{K::CtrlG, K::CtrlG} << 16 << u"散歩"_s << QString();
    QTest::newRow("no match") << u"霧"_s << day19 << QList<K>{K::CtrlG} << 0 << QString()
                              << u"一致するところはありません"_s;
    QTest::newRow("no query") << QString() << day19 << QList<K>{K::CtrlShiftG} << 0 << QString()
                              << u"検索欄に探す言葉がありません"_s;
}

void TestSearch::stepsThroughMatches()
{
    QFETCH(QString, query);
    QFETCH(QString, title);
    QFETCH(QList<MatchKey>, keys);
    QFETCH(int, position);
    QFETCH(QString, selected);
    QFETCH(QString, notice);
    Searching s;
    // With an empty query type() would send no key and then wait for an answer nobody asked for.
    if (!query.isEmpty())
        s.type(query);
    // Another window behind it: the step is the one in front's.
    s.form->OpenEntry(sj(u"2000年11月18日"_s));
    s.form->OpenEntry(sj(title));
    TMemoForm *w = s.window(title);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
    const QString before = w->Memo->text();
    for (const MatchKey key : keys)
        press(*s.form, *w, key);
    const QTextCursor cursor = w->Memo->textCursor();
    QCOMPARE(cursor.selectionStart(), position);
    QCOMPARE(cursor.selectedText(), selected);
    QCOMPARE(passingNotice(*w), notice);
    // Stepping changes nothing but the selection; the other window keeps
    // its caret.
    QCOMPARE(w->Memo->text(), before);
    QVERIFY(!w->Memo->document()->isModified());
    QVERIFY(!s.window(u"2000年11月18日"_s)->Memo->textCursor().hasSelection());
}

void TestSearch::stepsFromTheOpenedResult()
{
    Searching s;
    s.type(u"散歩"_s);
    QTest::keyClick(s.form->SearchEdit, Qt::Key_Return);
    TMemoForm *w = s.window(u"2000年11月19日"_s);
    QVERIFY(w);
    QCOMPARE(w->Memo->textCursor().selectionStart(), 14);
    QTest::keyClick(w->Memo, Qt::Key_G, Qt::ControlModifier);
    // The step starts from the selection left by opening the result, so it goes on to the second
    // match instead of selecting the first again.
    QCOMPARE(w->Memo->textCursor().selectionStart(), 21);
    QCOMPARE(w->Memo->textCursor().selectedText(), u"散歩"_s);
    // The notice goes by itself.
    QTest::keyClick(w->Memo, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(passingNotice(*w), u"先頭に戻りました"_s);
    QTRY_COMPARE_WITH_TIMEOUT(passingNotice(*w), QString(), 10000);
    // The kana box counts as it does in the search: katakana found by
    // hiragana only with it.
    s.form->SearchEdit->clear();
    s.type(u"さんぽ"_s);
    s.form->OpenEntry(sj(u"2000年10月5日"_s));
    TMemoForm *five = s.window(u"2000年10月5日"_s);
    QVERIFY(five);
    QTest::keyClick(five->Memo, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(passingNotice(*five), u"一致するところはありません"_s);
    QTest::mouseClick(s.pane()->KanaCheckBox, Qt::LeftButton, {}, QPoint(5, s.pane()->KanaCheckBox->height() / 2));
    QVERIFY(s.pane()->KanaCheckBox->isChecked());
    // No wait for a new answer in the pane: the step has to heed the box as soon as it is ticked.
    QTest::keyClick(five->Memo, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(five->Memo->textCursor().selectedText(), u"ｻﾝﾎﾟ"_s);
    QCOMPARE(passingNotice(*five), QString());
}

void TestSearch::onThisDay()
{
    Searching s;
    s.form->OnThisDayViewMenuItem->trigger();
    QVERIFY(s.pane()->isVisible());
    // Row 0 is the heading and the entries follow. The snippet below is the entry's first line
    // alone; 二行目 stays out.
    QCOMPARE(s.shownTitles(), (QStringList{u"過去のこの日（11月20日）"_s, u"1999年11月20日（土）"_s}));
    QCOMPARE(s.model()->index(1).data(SearchResultsModel::SnippetRole).toString(), u"去年の今日。雪。"_s);
    QCOMPARE(s.model()->index(1).data(SearchResultsModel::YearsAgoRole).toInt(), 1);
    // The heading cannot be opened, so Enter in the list must act on the entry below it without
    // any arrow key first.
    QTest::keyClick(s.pane()->ResultsList, Qt::Key_Return);
    QVERIFY(s.window(u"1999年11月20日"_s));
    QCOMPARE(s.selectedTreeTitle(), u"1999年11月20日"_s);
}

void TestSearch::onThisDayFollowsThePicker_data()
{
    QTest::addColumn<PickerMove>("move");
    QTest::newRow("a click on a day in the tree") << PickerMove::TreeClick;
    QTest::newRow("a day picked in the calendar") << PickerMove::CalendarCloseUp;
    QTest::newRow("a day typed into the picker") << PickerMove::TypedIntoItsField;
}

void TestSearch::onThisDayFollowsThePicker()
{
    QFETCH(PickerMove, move);
    Searching s;
    // A 19th of an earlier year, read by a second look at the folder.
    s.folder.write(u"1999年11月19日.TXT"_s, sj(u"前の年の十九日。"_s));
    QSignalSpy finished(s.service(), &SearchService::sweepFinished);
    s.service()->recheck();
    QVERIFY(finished.wait(20000));
    s.form->OnThisDayViewMenuItem->trigger();
    QCOMPARE(s.shownTitles(), (QStringList{u"過去のこの日（11月20日）"_s, u"1999年11月20日（土）"_s}));

    const QDate day(2000, 11, 19);
    switch (move) {
    case PickerMove::TreeClick: {
        s.form->TreeView->expandAll();
        const QAbstractItemModel *tree = s.form->TreeView->model();
        // Read from the inside out: the first year, its first month, then row 1, the second day,
        // which is 19日. The tree is expanded beforehand because visualRect() is empty for a row
        // under a closed branch.
        const QModelIndex node = tree->index(1, 0, tree->index(0, 0, tree->index(0, 0)));
        QCOMPARE(node.data().toString(), u"19日"_s);
        QTest::mouseClick(s.form->TreeView->viewport(), Qt::LeftButton, {},
                          s.form->TreeView->visualRect(node).center());
        QVERIFY(s.window(u"2000年11月19日"_s));
        break;
    }
    case PickerMove::CalendarCloseUp: {
        // The calendar opened with the drop-down button, as a person does.
        DatePicker *picker = s.form->DateTimePicker;
        // Six pixels from the right edge falls on the drop-down button; a click further left would
        // only put the caret in the date field.
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 6, picker->height() / 2));
        QTRY_VERIFY(picker->popup()->isVisible());
        // The key events go to exactly the widget named and are not passed on to its focus proxy,
        // so the proxy is looked up here. Left then moves from the 20th to the 19th, and Return
        // picks it and closes the popup.
        QWidget *calendar =
            picker->calendarWidget()->focusProxy() ? picker->calendarWidget()->focusProxy() : picker->calendarWidget();
        QTest::keyClick(calendar, Qt::Key_Left);
        QTest::keyClick(calendar, Qt::Key_Return);
        QTRY_VERIFY(!picker->popup()->isVisible());
        QTRY_VERIFY(s.window(u"2000年11月19日"_s));
        break;
    }
    case PickerMove::TypedIntoItsField:
        s.form->DateTimePicker->setFocus();
        // Down steps the section that is selected. With the day chosen, the 20th becomes the 19th;
        // on another section the month or year would change.
        s.form->DateTimePicker->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClick(s.form->DateTimePicker, Qt::Key_Down);
        break;
    default:
        QFAIL("a way to move the picker this test does not know");
    }
    QCOMPARE(s.form->DateTimePicker->date(), day);
    QVERIFY(s.pane()->isVisible());
    QCOMPARE(s.shownTitles(), (QStringList{u"過去の11月19日"_s, u"1999年11月19日（金）"_s}));

    // A query shows its answer; emptied, the field shows the picker's day
    // again, and back on today the heading says "この日".
    s.type(u"雪"_s);
    QCOMPARE(s.shownTitles(), QStringList{u"1999年11月20日（土）"_s});
    QTest::keyClick(s.form->SearchEdit, Qt::Key_Escape);
    QCOMPARE(s.shownTitles(), (QStringList{u"過去の11月19日"_s, u"1999年11月19日（金）"_s}));
    s.form->DateTimePicker->setDate(QDate(2000, 11, 20));
    QCOMPARE(s.shownTitles(), (QStringList{u"過去のこの日（11月20日）"_s, u"1999年11月20日（土）"_s}));
}

void TestSearch::calendarMarksDaysWithEntries()
{
    Searching s;
    QCalendarWidget *calendar = s.form->DateTimePicker->calendarWidget();
    // Asks for the format set for that one date; a date without one gives a default format, which
    // is not bold.
    auto bold = [&](QDate d) { return calendar->dateTextFormat(d).fontWeight() == QFont::Bold; };
    QVERIFY(bold(QDate(2000, 11, 18)));
    QVERIFY(bold(QDate(2000, 11, 19)));
    // This day is in the tree but has no file, so the mark comes from written entries and not from
    // the tree.
    QVERIFY(!bold(QDate(2000, 11, 20)));
    QVERIFY(!bold(QDate(2000, 10, 30)));
    calendar->setCurrentPage(2000, 10);
    QVERIFY(bold(QDate(2000, 10, 5)));
    QVERIFY(!bold(QDate(2000, 11, 18))); // off the page: only the page is marked
    // Back to November before the save, since only days on the page shown carry a mark.
    calendar->setCurrentPage(2000, 11);
    // A day written now is marked at once.
    s.form->OpenEntry(sj(u"2000年11月20日"_s));
    TMemoForm *w = s.window(u"2000年11月20日"_s);
    QVERIFY(w);
    w->Memo->insertPlainText(u"今日"_s);
    delete w;
    QVERIFY(bold(QDate(2000, 11, 20)));
}

void TestSearch::escapeClearsThenHides()
{
    Searching s;
    s.type(u"雨"_s);
    QTest::keyClick(s.form->SearchEdit, Qt::Key_Escape);
    QCOMPARE(s.form->SearchEdit->text(), QString());
    QVERIFY(s.pane()->isVisible());
    // The empty field shows this day in earlier years.
    QCOMPARE(s.model()->index(0).data().toString(), u"過去のこの日（11月20日）"_s);
    QTest::keyClick(s.form->SearchEdit, Qt::Key_Escape);
    QVERIFY(s.pane()->isHidden());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
