// What the running program keeps in the history of its journal: the
// versions it finds when the history begins, its own saves, what another
// program writes while a window shows the entry or none does, a file that
// goes; and a history it cannot write, which never stops a save.

#include "tests/gui/GuiHelpers.h"
#include "tests/support/JournalFolder.h"
#include "tests/support/OtherProgram.h"

#include "app/FMain.h"
#include "app/MessageBar.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "search/SearchService.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

using Who = HistoryVersion::Who;

const QString Day20 = u"2000年11月20日.TXT"_s;
const QString Day21 = u"11月/2000年11月21日.TXT"_s;

// Who wrote each version of the day's entry and what it holds, newest
// first, as one line each.
QStringList historyOf(const JournalFolder &journal, const QString &title)
{
    HistoryStore store;
    if (!store.open(HistoryStore::pathFor(journal.root()), HistoryStore::Mode::ReadOnly))
        return {u"<no history>"_s};
    QStringList out;
    for (const HistoryVersion &v : store.versions(sj(title)))
        out.append(QString::fromLatin1(QMetaEnum::fromType<Who>().valueToKey(int(v.who))) + u' '
                   + Cp932::decode(*store.bytes(v.id)));
    return out;
}

HistoryRecorder *recorder(const TMainForm &form)
{
    return form.findChild<HistoryRecorder *>();
}

// The form shown and its history filled for the first time.
std::unique_ptr<TMainForm> shown(const JournalFolder &journal)
{
    auto form = std::make_unique<TMainForm>(journal.root());
    QSignalSpy filled(recorder(*form), &HistoryRecorder::filled);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()) || !filled.wait(20000))
        return nullptr;
    return form;
}

} // namespace

class TestHistoryRecording final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyVersionTheProgramSeesIsKept();
    void aHistoryThatCannotBeWrittenIsSaidOnce();
};

void TestHistoryRecording::everyVersionTheProgramSeesIsKept()
{
    JournalFolder journal;
    journal.write(Day20, sj(u"朝\r\n"_s));
    journal.write(Day21, sj(u"二十一日\r\n"_s));
    std::unique_ptr<TMainForm> form = shown(journal);
    QVERIFY(form);
    QCOMPARE(historyOf(journal, u"2000年11月20日"_s), (QStringList{u"Found 朝\r\n"_s}));

    // Saved by the window, then changed by another program while the
    // window shows it.
    form->OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(*form).last();
    entry->Memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(entry->Memo, u"noon"_s);
    QTest::keyClick(entry->Memo, Qt::Key_S, Qt::ControlModifier);
    OtherProgram::writeInPlace(journal.path(Day20), sj(u"朝\r\nnoon\r\n夜\r\n"_s));
    QTRY_COMPARE_WITH_TIMEOUT(entry->Memo->toPlainText(), u"朝\nnoon\n夜\n"_s, 10000);
    recorder(*form)->waitForWrites();
    QCOMPARE(historyOf(journal, u"2000年11月20日"_s),
             (QStringList{u"Outside 朝\r\nnoon\r\n夜\r\n"_s, u"Saved 朝\r\nnoon"_s, u"Found 朝\r\n"_s}));

    // No window shows these: the search's look at the folder finds them.
    QVERIFY(QFile::remove(journal.path(Day21)));
    journal.write(u"2000年11月22日.TXT"_s, sj(u"新しい日\r\n"_s));
    SearchService *search = form->findChild<SearchService *>();
    QSignalSpy swept(search, &SearchService::sweepFinished);
    search->recheck();
    QVERIFY(swept.wait(10000));
    recorder(*form)->waitForWrites();
    QCOMPARE(historyOf(journal, u"2000年11月21日"_s),
             (QStringList{u"Deleted 二十一日\r\n"_s, u"Found 二十一日\r\n"_s}));
    QCOMPARE(historyOf(journal, u"2000年11月22日"_s), (QStringList{u"Outside 新しい日\r\n"_s}));

    // The window's entry deleted under it.
    QVERIFY(QFile::remove(journal.path(Day20)));
    QTRY_VERIFY_WITH_TIMEOUT(historyOf(journal, u"2000年11月20日"_s).value(0).startsWith(u"Deleted"_s), 10000);
}

void TestHistoryRecording::aHistoryThatCannotBeWrittenIsSaidOnce()
{
    JournalFolder journal;
    journal.write(Day20, sj(u"朝\r\n"_s));
    // A file where the person's data folder should be.
    const QString blocked = journal.path(u"../data-is-a-file"_s);
    journal.write(u"../data-is-a-file"_s, "not a folder");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocked));

    TMainForm form(journal.root());
    QSignalSpy failed(recorder(form), &HistoryRecorder::failed);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(failed.wait(10000));
    QVERIFY(!form.NoticeBar->isHidden());
    QVERIFY2(form.NoticeBar->MessageLabel->text().contains(u"日記の保存には影響ありません"_s),
             qPrintable(form.NoticeBar->MessageLabel->text()));

    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).last();
    entry->Memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(entry->Memo, u"noon"_s);
    QTest::keyClick(entry->Memo, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(journal.read(Day20), sj(u"朝\r\nnoon"_s));
    recorder(form)->waitForWrites();
    QTest::qWait(100);
    QCOMPARE(failed.size(), 1);
}

QTEST_MAIN(TestHistoryRecording)
#include "tst_historyrecording.moc"
