// The other versions kept of entries, as a person meets them: the bar under
// an entry's text, the window that shows, compares and takes a version,
// and the journal's list in the View menu. Finding the versions is tested
// without a window in tests/unit/entries/tst_keptversions.cpp.

#include "tests/gui/GuiHelpers.h"
#include "tests/support/JournalFolder.h"

#include "app/FMain.h"
#include "app/KeptVersionsWindow.h"
#include "entries/DifferenceView.h"
#include "entries/FMemo.h"
#include "entries/KeptVersionsBar.h"
#include "entries/KeptVersionsDialog.h"
#include "entries/MemoEdit.h"
#include "entries/core/RecoveryStore.h"
#include "platform/Cp932.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

const QString DayName = u"2000年11月20日"_s;
const QString Day = DayName + u".TXT"_s;

enum class Where { Beside, SyncTool, LeftForLater, Discarded };

RecoveryCopy copyOf(const QString &text)
{
    RecoveryCopy copy;
    copy.journal = QDir::currentPath();
    copy.title = sj(DayName);
    copy.fileName = Day;
    copy.written = QDateTime::currentDateTimeUtc().addSecs(-60);
    copy.text = text;
    return copy;
}

// A copy an earlier run left in the recovery store.
QString leaveFromEarlierRun(const RecoveryStore &store, const QString &text)
{
    QDir().mkpath(store.recoveryFolder());
    const QString path = store.recoveryFolder() + u'/' + RecoveryStore::nameOf(sj(DayName)) + u"-1-1.qrc"_s;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(copyOf(text).toBytes());
    return path;
}

// Puts a version of the day's entry where the row says.
void keep(const JournalFolder &journal, Where where, const QString &text)
{
    const RecoveryStore store(QDir::currentPath());
    switch (where) {
    case Where::Beside:
        journal.write(DayName + u" (ディスク上の版 2026-12-15 10.30.00).TXT"_s, sj(text));
        break;
    case Where::SyncTool:
        journal.write(u"11月/"_s + DayName + u".sync-conflict-20261215-103000-ABC.TXT"_s, sj(text));
        break;
    case Where::LeftForLater:
        leaveFromEarlierRun(store, text);
        break;
    case Where::Discarded:
        QVERIFY(store.discard(leaveFromEarlierRun(store, text), QDateTime::currentDateTimeUtc()));
        break;
    }
}

// What a version is once the person took it into the window.
KeptVersion::Kind kindAfterTaking(Where where)
{
    switch (where) {
    case Where::Beside:
        return KeptVersion::Kind::SideCopy;
    case Where::SyncTool:
        return KeptVersion::Kind::ConflictCopy;
    case Where::LeftForLater:
    case Where::Discarded:
        break;
    }
    return KeptVersion::Kind::Discarded;
}

KeptVersionsDialog *openDialog(TMemoForm *entry)
{
    entry->VersionsBar->ShowButton->click();
    return entry->findChild<KeptVersionsDialog *>();
}

} // namespace

class TestKeptVersionWindows final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyKindIsShownAndTaken_data();
    void everyKindIsShownAndTaken();
    void barFollowsTheFolder();
    void aVersionGoneMeanwhileIsSaidSo();
    void journalListOpensTheVersionInItsEntry();
};

void TestKeptVersionWindows::everyKindIsShownAndTaken_data()
{
    QTest::addColumn<Where>("where");
    QTest::addColumn<QString>("kind");
    QTest::newRow("a copy beside the entry") << Where::Beside << u"ディスク上の版"_s;
    QTest::newRow("a sync tool's conflict file") << Where::SyncTool << u"同期ツールの競合コピー"_s;
    QTest::newRow("text an earlier run left for later") << Where::LeftForLater << u"前回の未保存の文章"_s;
    QTest::newRow("a discarded recovery copy") << Where::Discarded << u"破棄した復元用コピー"_s;
}

// Each kind of version is announced under the entry's text, shown with its
// difference, and taken as an unsaved change that undo takes back; the
// file changes only when the window saves.
void TestKeptVersionWindows::everyKindIsShownAndTaken()
{
    QFETCH(Where, where);
    QFETCH(QString, kind);
    JournalFolder journal;
    journal.write(Day, "morning\r\n"_ba);
    keep(journal, where, u"morning\nthe other version\n"_s);
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).last();

    QVERIFY(!entry->VersionsBar->isHidden());
    QVERIFY(entry->VersionsBar->MessageLabel->text().contains(u"1 つ"_s));
    QCOMPARE(entry->VersionsBar->MessageLabel->text().contains(u"前回保存されなかった文章"_s),
             where == Where::LeftForLater);

    KeptVersionsDialog *dialog = openDialog(entry);
    QVERIFY(dialog);
    QCOMPARE(dialog->VersionList->count(), 1);
    QVERIFY(dialog->VersionList->item(0)->text().startsWith(kind));
    QVERIFY(!dialog->VersionList->item(0)->text().contains(u'/'));
    QCOMPARE(dialog->VersionText->toPlainText(), u"morning\nthe other version\n"_s);
    QCOMPARE(dialog->StateLabel->text(), u"この画面の文章と違います。"_s);

    dialog->DifferenceButton->click();
    auto *view = dialog->findChild<DifferenceView *>();
    QVERIFY(view);
    QVERIFY(view->Text->toPlainText().contains(u"- the other version"_s));

    dialog->TakeButton->click();
    QCOMPARE(entry->Memo->text(), u"morning\nthe other version\n"_s);
    QVERIFY(entry->Memo->modified());
    QVERIFY(entry->NoticeLabel->text().contains(u"Ctrl+Z"_s));
    QCOMPARE(journal.read(Day), "morning\r\n"_ba);
    entry->Memo->undo();
    QCOMPARE(entry->Memo->text(), u"morning\n"_s);
    entry->Memo->redo();

    // The text left for later is decided on: it is among the discarded
    // copies now, and no longer offered as left for later.
    const QList<KeptVersion> after = entry->document()->keptVersions();
    QCOMPARE(after.size(), 1);
    QCOMPARE(after[0].kind, kindAfterTaking(where));
    entry->saveNow();
    QCOMPARE(journal.read(Day), "morning\r\nthe other version\r\n"_ba);
    QVERIFY(journal.errors.isEmpty());
}

// The line under the text follows what lies beside the entry: nothing for
// another day's copy, and a sync tool's file that arrives (or goes) while
// the window is open.
void TestKeptVersionWindows::barFollowsTheFolder()
{
    JournalFolder journal;
    journal.write(Day, "morning\r\n"_ba);
    journal.write(u"2000年11月21日 (ディスク上の版 2026-12-15 10.30.00).TXT"_s, "other");
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).last();
    QVERIFY(entry->VersionsBar->isHidden());
    const QString conflict = DayName + u".sync-conflict-20261215-103000-ABC.TXT"_s;
    journal.write(conflict, "theirs");
    QTRY_VERIFY_WITH_TIMEOUT(!entry->VersionsBar->isHidden(), 5000);
    QVERIFY(QFile::remove(journal.path(conflict)));
    QTRY_VERIFY_WITH_TIMEOUT(entry->VersionsBar->isHidden(), 5000);
    QCOMPARE(entry->Memo->text(), u"morning\n"_s);
}

// A version another program removed after it was listed: taking it says
// so and changes nothing; selecting it again says it cannot be read.
void TestKeptVersionWindows::aVersionGoneMeanwhileIsSaidSo()
{
    JournalFolder journal;
    journal.write(Day, "morning\r\n"_ba);
    keep(journal, Where::Beside, u"other"_s);
    keep(journal, Where::SyncTool, u"sync"_s);
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).last();
    KeptVersionsDialog *dialog = openDialog(entry);
    QVERIFY(dialog);
    QCOMPARE(dialog->VersionList->count(), 2);
    dialog->VersionList->setCurrentRow(0);
    QVERIFY(QFile::remove(entry->document()->keptVersions().at(0).path));
    dialog->TakeButton->click();
    QCOMPARE(journal.errors.size(), 1);
    QVERIFY(journal.errors[0].contains(u"もう読めません"_s));
    QVERIFY(!journal.errors[0].contains(u'/'));
    QCOMPARE(entry->Memo->text(), u"morning\n"_s);
    QVERIFY(!entry->Memo->modified());
    dialog->VersionList->setCurrentRow(1);
    dialog->VersionList->setCurrentRow(0);
    QVERIFY(dialog->StateLabel->text().contains(u"もう読めません"_s));
    QVERIFY(!dialog->TakeButton->isEnabled());
    QVERIFY(!dialog->DifferenceButton->isEnabled());
}

// The View menu lists every entry's versions; opening one opens its entry
// with the version selected beside it.
void TestKeptVersionWindows::journalListOpensTheVersionInItsEntry()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    form.KeptVersionsViewMenuItem->trigger();
    auto *list = form.findChild<KeptVersionsWindow *>();
    QVERIFY(list);
    QCOMPARE(list->VersionTree->topLevelItemCount(), 0);
    QVERIFY(list->SummaryLabel->text().startsWith(u"残してある版はありません"_s));
    QVERIFY(!list->OpenButton->isEnabled());

    journal.write(Day, "morning\r\n"_ba);
    keep(journal, Where::Beside, u"beside"_s);
    keep(journal, Where::LeftForLater, u"later"_s);
    journal.write(u"2000年11月21日 (laptop's conflicted copy 2026-12-16).TXT"_s, "other day");
    list->RefreshButton->click();
    QCOMPARE(list->VersionTree->topLevelItemCount(), 3);
    QTreeWidgetItem *beside = nullptr;
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem *item = list->VersionTree->topLevelItem(i);
        if (item->text(1) == u"ディスク上の版"_s)
            beside = item;
    }
    QVERIFY(beside);
    QCOMPARE(beside->text(0), DayName);
    QCOMPARE(beside->text(2), u"2026年12月15日 10:30"_s);

    list->VersionTree->setCurrentItem(beside);
    list->OpenButton->click();
    TMemoForm *entry = entryWindows(form).last();
    QCOMPARE(entry->Title(), sj(DayName));
    auto *dialog = entry->findChild<KeptVersionsDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->VersionList->count(), 2);
    QCOMPARE(dialog->VersionText->toPlainText(), u"beside"_s);
    QCOMPARE(form.selectedNode() ? form.NodeTitle(form.selectedNode()) : QByteArray(), sj(DayName));
}

QTEST_MAIN(TestKeptVersionWindows)
#include "tst_keptversionwindows.moc"
