// The journal's history as a person meets it: the window of an entry's
// versions (opened from the entry window's key and the View menu) and the
// list of deleted entries with their restore. The store itself is tested
// without a window in tests/unit/history.

#include "tests/gui/GuiHelpers.h"
#include "tests/gui/ModalAnswer.h"
#include "tests/support/JournalFolder.h"

#include "app/DeletedEntriesWindow.h"
#include "app/FMain.h"
#include "app/MessageBar.h"
#include "entries/FMemo.h"
#include "entries/HistoryDialog.h"
#include "entries/MemoEdit.h"
#include "history/HistoryStore.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

using Who = HistoryVersion::Who;

// What the journal's history holds before the windows open.
enum class Store { None, OtherEntries, Damaged };

const QString DayName = u"2000年11月20日"_s;
const QByteArray DayPath = u"2000年11月20日.TXT"_s.toUtf8();
// Recent, to the second: the running program lets old versions go by the
// real clock when it starts.
const QDateTime Start = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600, Qt::UTC);

struct Step
{
    QString title;
    QByteArray path;
    QByteArray bytes; // empty with gone
    Who who = Who::Saved;
    bool gone = false;
};

// Adds the steps to the journal's history, one minute apart, the first
// `after` minutes after Start.
void record(const JournalFolder &journal, const QList<Step> &steps, int after = 1)
{
    HistoryStore store;
    QVERIFY(store.open(HistoryStore::pathFor(journal.root()), HistoryStore::Mode::ReadWrite));
    QDateTime time = Start.addSecs(60 * (after - 1));
    for (const Step &step : steps) {
        time = time.addSecs(60);
        if (step.gone)
            QVERIFY(store.markGone(sj(step.title), step.path, time));
        else
            QVERIFY(store.add(sj(step.title), step.path, step.bytes, step.who, time));
    }
}

QStringList column(const QTreeWidget *tree, int column)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out.append(tree->topLevelItem(i)->text(column));
    return out;
}

HistoryDialog *historyOf(TMemoForm *entry)
{
    return entry->findChild<HistoryDialog *>();
}

} // namespace

class TestHistory final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void versionsAreShownComparedAndTaken();
    void menuOpensTheEntryInFront();
    void noVersionsYet_data();
    void noVersionsYet();
    void refreshKeepsTheSelection();
    void deletedEntryIsRestoredByteForByte();
    void restoreRefusesAFileThatIsThere();
};

// The versions newest first with who wrote each; the one selected is read,
// compared with the window's text and taken as one unsaved step that undo
// takes back, the file untouched until a save.
void TestHistory::versionsAreShownComparedAndTaken()
{
    JournalFolder journal;
    journal.write(DayName + u".TXT"_s, "morning\r\n"_ba);
    record(journal, {{DayName, DayPath, "first\r\n"_ba, Who::Found},
                     {DayName, DayPath, "morning\r\n\x92\x8b\r\n"_ba, Who::Outside}, // 昼
                     {u"2000年11月21日"_s, "2000年11月21日.TXT", "another day", Who::Saved},
                     {DayName, DayPath, "morning\r\n"_ba, Who::Saved}});
    TMainForm form(journal.root());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).last();
    QTRY_COMPARE(QApplication::focusWidget(), entry->Memo);
    QTest::keyClick(entry->Memo, Qt::Key_H, Qt::ControlModifier);
    HistoryDialog *dialog = historyOf(entry);
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());

    QCOMPARE(column(dialog->VersionList, 1),
             (QStringList{u"この画面で保存"_s, u"ほかのプログラム"_s, u"履歴を始めたときの版"_s}));
    const QStringList times = column(dialog->VersionList, 0);
    QCOMPARE(times[0], Start.addSecs(240).toLocalTime().toString(u"yyyy/MM/dd HH:mm:ss"_s));
    QCOMPARE(times[2], Start.addSecs(60).toLocalTime().toString(u"yyyy/MM/dd HH:mm:ss"_s));
    QCOMPARE(column(dialog->VersionList, 2), (QStringList{u"9 バイト"_s, u"13 バイト"_s, u"7 バイト"_s}));
    QVERIFY(dialog->SummaryLabel->text().contains(u"3 つ"_s));

    // The newest is what the window holds: nothing to take.
    QCOMPARE(dialog->StateLabel->text(), u"この画面の文章と同じです。"_s);
    QVERIFY(!dialog->SameLabel->isHidden());
    QVERIFY(!dialog->TakeButton->isEnabled());

    dialog->VersionList->setCurrentItem(dialog->VersionList->topLevelItem(1));
    QCOMPARE(dialog->StateLabel->text(), u"この画面の文章と違います。"_s);
    QCOMPARE(dialog->VersionText->toPlainText(), u"morning\n昼\n"_s);
    QVERIFY(dialog->SameLabel->isHidden());
    QCOMPARE(dialog->DifferenceText->toPlainText(), u"  morning\n- 昼"_s);
    QVERIFY(dialog->TakeButton->isEnabled());

    dialog->TakeButton->click();
    QCOMPARE(entry->Memo->text(), u"morning\n昼\n"_s);
    QVERIFY(entry->Memo->modified());
    QVERIFY(entry->windowTitle().endsWith(TMemoForm::UnsavedMark));
    QVERIFY(entry->NoticeLabel->text().contains(HistoryDialog::timeText(Start.addSecs(120))
                                                + u" の版（ほかのプログラム）"_s));
    QVERIFY(entry->NoticeLabel->text().contains(u"Ctrl+Z"_s));
    QTRY_VERIFY(!historyOf(entry));
    QCOMPARE(journal.read(DayName + u".TXT"_s), "morning\r\n"_ba);

    entry->Memo->undo();
    QCOMPARE(entry->Memo->text(), u"morning\n"_s);
    QVERIFY(!entry->Memo->modified());
    entry->Memo->redo();
    entry->saveNow();
    QCOMPARE(journal.read(DayName + u".TXT"_s), "morning\r\n\x92\x8b\r\n"_ba);
    QVERIFY(journal.errors.isEmpty());
}

// The View menu opens the window of the entry in front, and says what to
// do when there is none; the item names the entry window's key.
void TestHistory::menuOpensTheEntryInFront()
{
    JournalFolder journal;
    record(journal, {{u"2000年11月21日"_s, "2000年11月21日.TXT", "twenty-one", Who::Saved},
                     {DayName, DayPath, "twenty", Who::Saved}});
    TMainForm form(journal.root());
    QVERIFY(form.HistoryViewMenuItem->text().endsWith(u"\tCtrl+H"_s));
    form.HistoryViewMenuItem->trigger();
    QVERIFY(form.NoticeBar->isVisibleTo(&form));
    QVERIFY(form.findChildren<HistoryDialog *>().isEmpty());

    form.OpenDateEntry(QDate(2000, 11, 20));
    form.OpenDateEntry(QDate(2000, 11, 21));
    form.HistoryViewMenuItem->trigger();
    TMemoForm *front = entryWindows(form).last();
    QCOMPARE(front->Title(), sj(u"2000年11月21日"_s));
    HistoryDialog *dialog = historyOf(front);
    QVERIFY(dialog);
    QCOMPARE(dialog->VersionText->toPlainText(), u"twenty-one"_s);
    // Asked again, the same window comes forward.
    form.HistoryViewMenuItem->trigger();
    QCOMPARE(front->findChildren<HistoryDialog *>().size(), 1);
}

void TestHistory::noVersionsYet_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("said");
    QTest::newRow("no history at all") << Store::None << u"この日記の版はまだ記録されていません。"_s;
    QTest::newRow("a history of other entries only")
        << Store::OtherEntries << u"この日記の版はまだ記録されていません。"_s;
    QTest::newRow("a damaged history") << Store::Damaged << u"履歴 "_s;
}

// Nothing to show is said in the windows; a history that cannot be read is
// said there too, without a box and without touching the entry.
void TestHistory::noVersionsYet()
{
    QFETCH(Store, store);
    QFETCH(QString, said);
    JournalFolder journal;
    journal.write(DayName + u".TXT"_s, "morning\r\n"_ba);
    switch (store) {
    case Store::None:
        break;
    case Store::OtherEntries:
        record(journal, {{u"2000年11月21日"_s, "2000年11月21日.TXT", "twenty-one", Who::Saved}});
        break;
    case Store::Damaged: {
        record(journal, {{u"2000年11月21日"_s, "2000年11月21日.TXT", "twenty-one", Who::Saved}});
        const QString file = HistoryStore::pathFor(journal.root());
        QFile::remove(file + u"-wal"_s);
        QFile::remove(file + u"-shm"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("journal text, not a database\n").repeated(200));
        break;
    }
    }
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).last();
    entry->showHistory();
    HistoryDialog *dialog = historyOf(entry);
    QVERIFY(dialog);
    form.DeletedEntriesViewMenuItem->trigger();
    auto *deleted = form.findChild<DeletedEntriesWindow *>();
    QVERIFY(deleted);
    if (store == Store::Damaged) {
        // The store's own words, naming its file.
        QVERIFY2(dialog->SummaryLabel->text().startsWith(said), qPrintable(dialog->SummaryLabel->text()));
        QVERIFY(dialog->SummaryLabel->text().contains(u"history.sqlite"_s));
        QCOMPARE(deleted->SummaryLabel->text(), dialog->SummaryLabel->text());
    } else {
        QCOMPARE(dialog->SummaryLabel->text(), said);
        QCOMPARE(deleted->SummaryLabel->text(), u"削除された日記は記録されていません。"_s);
    }
    QCOMPARE(dialog->VersionList->topLevelItemCount(), 0);
    QVERIFY(!dialog->TakeButton->isEnabled());
    QVERIFY(dialog->VersionText->toPlainText().isEmpty());
    QCOMPARE(deleted->EntryTree->topLevelItemCount(), 0);
    QVERIFY(!deleted->RestoreButton->isEnabled());
    QCOMPARE(entry->Memo->text(), u"morning\n"_s);
    QVERIFY(journal.errors.isEmpty());
}

// Versions that arrive while the window is open are listed at a refresh;
// the selected one stays selected. A version that is no text is shown as
// such and cannot be taken.
void TestHistory::refreshKeepsTheSelection()
{
    JournalFolder journal;
    journal.write(DayName + u".TXT"_s, "now\r\n"_ba);
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).last();
    entry->showHistory();
    HistoryDialog *dialog = historyOf(entry);
    QVERIFY(dialog);
    QCOMPARE(dialog->VersionList->topLevelItemCount(), 0);

    record(journal, {{DayName, DayPath, "old\r\n", Who::Found}, {DayName, DayPath, "now\r\n", Who::Saved}});
    dialog->refresh();
    QCOMPARE(dialog->VersionList->topLevelItemCount(), 2);
    dialog->VersionList->setCurrentItem(dialog->VersionList->topLevelItem(1));
    QCOMPARE(dialog->VersionText->toPlainText(), u"old\n"_s);

    record(journal, {{DayName, DayPath, QByteArray("\x89PNG\0\0\0", 7), Who::Outside}}, 3);
    dialog->refresh();
    QCOMPARE(column(dialog->VersionList, 1),
             (QStringList{u"ほかのプログラム"_s, u"この画面で保存"_s, u"履歴を始めたときの版"_s}));
    QCOMPARE(dialog->VersionText->toPlainText(), u"old\n"_s);
    dialog->VersionList->setCurrentItem(dialog->VersionList->topLevelItem(0));
    QVERIFY(dialog->StateLabel->text().contains(u"文章ではありません"_s));
    QVERIFY(!dialog->TakeButton->isEnabled());
    QVERIFY(dialog->VersionText->toPlainText().isEmpty());
}

// The deleted entries newest first; the selected one's last text read and
// put back where its file was, byte for byte, its folders made again, its
// day shown in the tree and the restore reported.
void TestHistory::deletedEntryIsRestoredByteForByte()
{
    JournalFolder journal;
    const QByteArray last = "\x8c\xdf\x91\x4f\r\nlast words\r\n"_ba; // 午前
    const QByteArray path = u"2000年/10月/2000年10月3日.TXT"_s.toUtf8();
    record(journal, {{u"2000年10月3日"_s, path, "first", Who::Found},
                     {u"2000年10月3日"_s, path, last, Who::Outside},
                     {DayName, DayPath, "kept", Who::Saved},
                     {u"1999年1月1日"_s, "1999年1月1日.TXT", "old", Who::Saved},
                     {u"1999年1月1日"_s, "1999年1月1日.TXT", {}, Who::Deleted, true},
                     {u"2000年10月3日"_s, path, {}, Who::Deleted, true}});
    TMainForm form(journal.root());
    form.DeletedEntriesViewMenuItem->trigger();
    auto *window = form.findChild<DeletedEntriesWindow *>();
    QVERIFY(window);
    QSignalSpy restored(window, &DeletedEntriesWindow::restored);
    QCOMPARE(column(window->EntryTree, 0), (QStringList{u"2000年10月3日"_s, u"1999年1月1日"_s}));
    QCOMPARE(column(window->EntryTree, 1)[0], HistoryDialog::timeText(Start.addSecs(360)));
    QCOMPARE(column(window->EntryTree, 2)[0], u"18 バイト"_s);
    QCOMPARE(window->EntryText->toPlainText(), u"午前\nlast words\n"_s);
    QVERIFY(window->StateLabel->text().contains(u"2000年/10月/2000年10月3日.TXT"_s));

    window->RestoreButton->click();
    QCOMPARE(journal.read(u"2000年/10月/2000年10月3日.TXT"_s), last);
    QCOMPARE(restored.size(), 1);
    QCOMPARE(restored[0][0].toByteArray(), sj(u"2000年10月3日"_s));
    QCOMPARE(restored[0][1].toByteArray(), path);
    QCOMPARE(restored[0][2].toByteArray(), last);
    QCOMPARE(column(window->EntryTree, 0), QStringList{u"1999年1月1日"_s});
    QVERIFY(window->SummaryLabel->text().contains(u"復元しました"_s));
    QCOMPARE(form.selectedNode() ? form.NodeTitle(form.selectedNode()) : QByteArray(), sj(u"2000年10月3日"_s));
    QVERIFY(journal.errors.isEmpty());
}

// A file that came back at the place meanwhile stays as it is: the restore
// says so and the entry stays in the list.
void TestHistory::restoreRefusesAFileThatIsThere()
{
    JournalFolder journal;
    record(journal, {{DayName, DayPath, "old words", Who::Saved}, {DayName, DayPath, {}, Who::Deleted, true}});
    TMainForm form(journal.root());
    form.DeletedEntriesViewMenuItem->trigger();
    auto *window = form.findChild<DeletedEntriesWindow *>();
    QVERIFY(window);
    QSignalSpy restored(window, &DeletedEntriesWindow::restored);
    QCOMPARE(window->EntryTree->topLevelItemCount(), 1);
    journal.write(DayName + u".TXT"_s, "new words");

    QString said;
    ModalAnswer answer(ModalAnswer::ofType<QMessageBox>(), [&](QWidget *dialog) {
        auto *box = static_cast<QMessageBox *>(dialog);
        said = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    window->RestoreButton->click();
    QVERIFY2(answer.wait(), qPrintable(answer.failure()));
    QVERIFY(said.contains(DayName));
    QVERIFY(said.contains(u"今ファイルがある"_s));
    QCOMPARE(journal.read(DayName + u".TXT"_s), "new words"_ba);
    QCOMPARE(restored.size(), 0);
    QCOMPARE(window->EntryTree->topLevelItemCount(), 1);
    QVERIFY(window->StateLabel->text().contains(u"今はその場所にファイルがある"_s));
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
