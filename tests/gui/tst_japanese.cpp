/*
 * Compares the wording that Qt supplies to the program's windows with fixed Japanese texts. A row
 * of qtWords names a Place and the texts expected there; read() goes to that place in a live main
 * window and returns what it shows as one list, so a single comparison covers wording, order and
 * count. calendarNames builds a date picker under several default locales and expects the same
 * Japanese names from each, and desktopIdentity checks the application's name and icon. main()
 * creates the Application before the tests run, because they read state that belongs to the
 * running application object.
 */
#include "tests/gui/GuiHelpers.h"
#include "tests/support/JournalFolder.h"

#include "app/DatePicker.h"
#include "app/DateTreeView.h"
#include "app/FMain.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "launch/Application.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// The items of a menu as they read, without separators or shortcuts.
QStringList items(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        // Qt keeps a shortcut in an action's text after a tab, so taking the part before the first
        // tab turns "元に戻す(&U)", tab, "Ctrl+Z" into "元に戻す(&U)". The access key stays in and is
        // compared too.
        if (!action->isSeparator())
            texts.append(action->text().section(u'\t', 0, 0));
    }
    return texts;
}

enum class Place {
    DeleteQuestion,
    EntrySystemMenu,
    EditorContextMenu,
    FieldContextMenu,
};

// What a person reads at the place, the designed texts included.
QStringList read(Place place, TMainForm &form)
{
    switch (place) {
    case Place::DeleteQuestion: {
        QStringList seen;
        // The question runs its own event loop, so the call that opens it returns only once it is
        // answered. The timer is therefore started first and fires inside that loop. If no message
        // box is up, seen stays empty and the comparison in qtWords fails.
        QTimer::singleShot(0, [&seen] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = QStringList{box->windowTitle(), box->text(), box->button(QMessageBox::Ok)->text(),
                               box->button(QMessageBox::Cancel)->text()};
            // Ends the question's loop without deleting the node; with no click the test would
            // wait here. The texts are read before this, while the box is still open.
            box->button(QMessageBox::Cancel)->click();
        });
        form.TreeView->setCurrentIndex(treeNodes(form)->indexOf(treeNodes(form)->roots().front().get()));
        form.DeleteNodeMenuItemClick();
        return seen;
    }
    case Place::EntrySystemMenu:
        return items(entryWindows(form).first()->systemMenu());
    case Place::EditorContextMenu:
        // The caller owns a standard context menu. The temporary unique_ptr lives until the end of
        // the full expression, so items() has copied the texts before the menu is deleted.
        return items(std::unique_ptr<QMenu>(entryWindows(form).first()->Memo->createStandardContextMenu()).get());
    case Place::FieldContextMenu:
        return items(std::unique_ptr<QMenu>(form.FontSizeEdit->createStandardContextMenu()).get());
    }
    return {};
}

} // namespace

// Qt's own words in the program's windows, read from the program's own
// application object while the environment's locale is C (as every test
// runs): Japanese only when Qt's catalog is installed and loaded.
class TestJapanese final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void qtWords_data();
    void qtWords();
    void calendarNames_data();
    void calendarNames();
    void desktopIdentity();
};

void TestJapanese::qtWords_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("the delete question: designed texts, then Qt's buttons")
        << Place::DeleteQuestion
        << QStringList{u"日記の削除"_s, u"削除してよろしいですか？"_s, u"OK"_s, u"キャンセル"_s};
    QTest::newRow("an entry window's system menu")
        << Place::EntrySystemMenu
        << QStringList{u"元に戻す(&R)"_s, u"移動(&M)"_s,           u"サイズ(&S)"_s, u"最小化(&N)"_s,
                       u"最大化(&X)"_s,   u"常に手前に表示(&T)"_s, u"閉じる(&C)"_s};
    const QStringList editing{u"元に戻す(&U)"_s, u"やり直す(&R)"_s, u"切り取り(&T)"_s, u"コピー(&C)"_s,
                              u"貼り付け(&P)"_s, u"削除"_s,         u"すべてを選択"_s};
    QTest::newRow("the editor's context menu") << Place::EditorContextMenu << editing;
    QTest::newRow("the font size field's context menu") << Place::FieldContextMenu << editing;
}

void TestJapanese::qtWords()
{
    QFETCH(Place, place);
    QFETCH(QStringList, texts);
    JournalFolder journal;
    // The index needs at least one node, since read() takes the first root, here 2000年, for the
    // delete question.
    journal.write(u"Quillory.qix"_s, sj(u"2000年\r\n\t11月\r\n\t\t20日\r\n"_s));
    TMainForm form(journal.root());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenDateEntry(QDate(2000, 11, 20));
    QCOMPARE(read(place, form), texts);
}

void TestJapanese::calendarNames_data()
{
    QTest::addColumn<QLocale>("environment");
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
}

void TestJapanese::calendarNames()
{
    QFETCH(QLocale, environment);
    // A default-constructed QLocale is the current default, so this remembers it. It is put back
    // before the first check, because a failing check leaves the function at once and would pass
    // the row's locale on to later tests.
    const QLocale saved;
    QLocale::setDefault(environment);
    DatePicker picker;
    QLocale::setDefault(saved);
    picker.setDate(QDate(2000, 11, 20));
    QCalendarWidget *calendar = picker.calendarWidget();

    const auto *month = calendar->findChild<QToolButton *>(u"qt_calendar_monthbutton"_s);
    QVERIFY(month);
    QCOMPARE(month->text(), u"11月"_s);
    QVERIFY(month->menu());
    QCOMPARE(items(month->menu()).first(), u"1月"_s);

    const auto *view = calendar->findChild<QTableView *>(u"qt_calendar_calendarview"_s);
    QVERIFY(view);
    QStringList weekdays;
    // Row 0 of the calendar's table holds the weekday names. Every column is taken, so an
    // additional one, such as week numbers, would lengthen the list and fail the comparison.
    for (int column = 0; column < view->model()->columnCount(); ++column)
        weekdays.append(view->model()->index(0, column).data().toString());
    QCOMPARE(weekdays, (QStringList{u"日"_s, u"月"_s, u"火"_s, u"水"_s, u"木"_s, u"金"_s, u"土"_s}));
    QCOMPARE(picker.text(), u"2000年11月20日"_s);
}

void TestJapanese::desktopIdentity()
{
    // Wayland matches windows to the desktop entry by this name.
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(QUILLORY_APP_ID));
    // The windows carry the icon the build rendered, at every size.
    const QList<QSize> sizes = QGuiApplication::windowIcon().availableSizes();
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(u"no %1 pixel icon"_s.arg(side)));
}

int main(int argc, char **argv)
{
    // The program's own application object, with all it sets up.
    Application app(argc, argv);
    TestJapanese test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_japanese.moc"
