// Entry windows beside other programs: files changed, replaced, deleted or
// made by another program while a window is open, UTF-8 files from other
// editors, sync tools' conflict files, the index and the settings changed
// outside, and the word between two runs on one journal.

#include "tests/gui/GuiHelpers.h"
#include "tests/support/JournalFolder.h"
#include "tests/support/OtherProgram.h"

#include "app/FMain.h"
#include "archive/LhaHeader.h"
#include "entries/DifferenceView.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "entries/OutsideChangeBar.h"
#include "entries/core/EntryText.h"
#include "entries/core/RecoveryCheck.h"
#include "entries/core/RecoveryStore.h"
#include "launch/RunningInstance.h"
#include "platform/Cp932.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLocalServer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <memory>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

const QString Day = u"2000年11月20日.TXT"_s;
const QString InMonth = u"11月/2000年11月20日.TXT"_s;

TMemoForm *openDay(TMainForm &form)
{
    form.OpenDateEntry(QDate(2000, 11, 20));
    return form.entryWindows().last();
}

// Typing at the end of the text, as a person does: keys for ASCII, what
// an input method commits for the rest.
void typeAtEnd(TMemoForm *entry, const QString &text)
{
    entry->Memo->moveCursor(QTextCursor::End);
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(entry->Memo, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(entry->Memo, &commit);
        }
    }
}

// The copies the program kept beside an entry.
QStringList sideCopies(const JournalFolder &journal, const QString &folder = u"."_s)
{
    return QDir(journal.path(folder)).entryList({u"* (ディスク上の版 *).TXT"_s}, QDir::Files);
}

// The member names of a backup archive, decoded from code page 932.
QStringList archivedNames(const QByteArray &archive)
{
    QStringList names;
    qint64 offset = 0;
    while (offset < archive.size() && archive[offset] != '\0') {
        LhaHeader::Problem problem = LhaHeader::Problem::None;
        const auto member = LhaHeader::read(archive, offset, &problem);
        if (!member)
            return {u"<unreadable>"_s};
        names.append(Cp932::decode(member->path));
        offset += member->totalSize;
    }
    return names;
}

bool noticeShown(TMemoForm *entry)
{
    return entry->NoticeLabel->isVisibleTo(entry);
}

bool barShown(TMemoForm *entry)
{
    return entry->ChangeBar->isVisibleTo(entry);
}

// Closes the window as its close box does; true when it went.
bool closeWindow(TMemoForm *entry)
{
    QPointer<TMemoForm> closing = entry;
    entry->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closing.isNull();
}

} // namespace

class TestOutside final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowWithoutChangesTakesTheNewText_data();
    void windowWithoutChangesTakesTheNewText();
    void untouchedContentRaisesNothing_data();
    void untouchedContentRaisesNothing();
    void unsavedChangesGetTheBar_data();
    void unsavedChangesGetTheBar();
    void lookedAtAgainRightBeforeTheSave();
    void deletedOutsideKeepsTheText_data();
    void deletedOutsideKeepsTheText();
    void deletedThenMadeAgain_data();
    void deletedThenMadeAgain();
    void fileMadeForANewEntry_data();
    void fileMadeForANewEntry();
    void utf8FromAnotherEditor_data();
    void utf8FromAnotherEditor();
    void utf8WithCharactersTheJournalCannotHold_data();
    void utf8WithCharactersTheJournalCannotHold();
    void conflictFilesAreNeverEntries_data();
    void conflictFilesAreNeverEntries();
    void indexChangedOutsideIsKeptOnce();
    void settingsChangedOutsideSurvive();
    void laterStartIsAnswered();
};

void TestOutside::windowWithoutChangesTakesTheNewText_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("replaced by rename, older time") << u"rename"_s << sj(u"雨のち晴れ\r\n"_s) << u"雨のち晴れ\n"_s;
    QTest::newRow("written in place") << u"in place"_s << sj(u"雨のち晴れ\r\n"_s) << u"雨のち晴れ\n"_s;
    QTest::newRow("UTF-8 from another editor") << u"rename"_s << u"雨のち晴れ\n"_s.toUtf8() << u"雨のち晴れ\n"_s;
}

void TestOutside::windowWithoutChangesTakesTheNewText()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    JournalFolder journal;
    journal.write(InMonth, sj(u"晴れ\r\n"_s));
    TMainForm form(journal.root());
    TMemoForm *entry = openDay(form);
    QCOMPARE(entry->Memo->text(), u"晴れ\n"_s);

    if (how == u"rename")
        OtherProgram::replaceByRename(journal.path(InMonth), bytes);
    else
        OtherProgram::writeInPlace(journal.path(InMonth), bytes);
    // The watch notices by itself.
    QTRY_COMPARE_WITH_TIMEOUT(entry->Memo->text(), text, 5000);
    QVERIFY(!entry->Memo->modified());
    QVERIFY(noticeShown(entry));
    QVERIFY(entry->NoticeLabel->text().contains(InMonth));
    QVERIFY(!barShown(entry));

    // Undo takes the window back to the text it had.
    entry->Memo->undo();
    QCOMPARE(entry->Memo->text(), u"晴れ\n"_s);
    QVERIFY(entry->Memo->modified());
    entry->Memo->redo();
    QCOMPARE(entry->Memo->text(), text);
    QVERIFY(!entry->Memo->modified());
    // The notice goes with the next change; typing goes on from there.
    typeAtEnd(entry, u"!"_s);
    QVERIFY(!noticeShown(entry));
    QVERIFY(closeWindow(entry));
    QCOMPARE(journal.read(InMonth), sj(text + u"!"_s).replace("\n", "\r\n"));
    QVERIFY(sideCopies(journal, u"11月"_s).isEmpty());
    QVERIFY(journal.errors.isEmpty());
}

void TestOutside::untouchedContentRaisesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("typed");
    for (const bool typed : {false, true}) {
        const char *with = typed ? ", unsaved typing" : "";
        QTest::addRow("same bytes by rename, older time%s", with) << u"rename"_s << typed;
        QTest::addRow("same bytes in place%s", with) << u"in place"_s << typed;
        QTest::addRow("only the time%s", with) << u"touch"_s << typed;
    }
}

void TestOutside::untouchedContentRaisesNothing()
{
    QFETCH(QString, how);
    QFETCH(bool, typed);
    JournalFolder journal;
    journal.write(Day, "morning\r\n"_ba);
    TMainForm form(journal.root());
    TMemoForm *entry = openDay(form);
    if (typed)
        typeAtEnd(entry, u"evening"_s);
    const QString shown = entry->Memo->text();

    if (how == u"rename")
        OtherProgram::replaceByRename(journal.path(Day), "morning\r\n"_ba);
    else if (how == u"in place")
        OtherProgram::writeInPlace(journal.path(Day), "morning\r\n"_ba);
    else
        OtherProgram::touch(journal.path(Day));
    QTest::qWait(600); // the watch settles and looks
    entry->checkDisk();

    QCOMPARE(entry->Memo->text(), shown);
    QCOMPARE(entry->Memo->modified(), typed);
    QVERIFY(!noticeShown(entry));
    QVERIFY(!barShown(entry));
    QVERIFY(closeWindow(entry));
    QCOMPARE(journal.read(Day), typed ? "morning\r\nevening"_ba : "morning\r\n"_ba);
    QVERIFY(sideCopies(journal).isEmpty());
    QVERIFY(journal.errors.isEmpty());
}

void TestOutside::unsavedChangesGetTheBar_data()
{
    QTest::addColumn<QString>("decision");
    QTest::newRow("keep the window's text") << u"keep"_s;
    QTest::newRow("take the version on disk") << u"take"_s;
    QTest::newRow("close without deciding") << u"close"_s;
    QTest::newRow("program ends without deciding") << u"end"_s;
    QTest::newRow("show the difference") << u"difference"_s;
}

void TestOutside::unsavedChangesGetTheBar()
{
    QFETCH(QString, decision);
    JournalFolder journal;
    journal.write(InMonth, "morning\r\n"_ba);
    auto form = std::make_unique<TMainForm>(journal.root());
    TMemoForm *entry = openDay(*form);
    typeAtEnd(entry, u"mine"_s);
    OtherProgram::replaceByRename(journal.path(InMonth), "morning\r\ntheirs\r\n"_ba);
    QTRY_VERIFY_WITH_TIMEOUT(barShown(entry), 5000);
    // Nothing was decided for the person: the window keeps its text.
    QCOMPARE(entry->Memo->text(), u"morning\nmine"_s);
    QVERIFY(entry->Memo->modified());
    QVERIFY(entry->ChangeBar->MessageLabel->text().contains(InMonth));
    QCOMPARE(journal.read(InMonth), "morning\r\ntheirs\r\n"_ba);

    if (decision == u"keep") {
        entry->KeepOwnButtonClick();
        const QStringList side = sideCopies(journal, u"11月"_s);
        QCOMPARE(side.size(), 1);
        QCOMPARE(journal.read(u"11月/"_s + side[0]), "morning\r\ntheirs\r\n"_ba);
        QVERIFY(entry->NoticeLabel->text().contains(side[0]));
        QVERIFY(!barShown(entry));
        QVERIFY(entry->Memo->modified());
        // The backup takes it, under its code page 932 name.
        form->BackUpFileMenuItemClick();
        QVERIFY(archivedNames(journal.read(u"Quillory.lzh"_s)).contains(u"11月/"_s + side[0]));
        QVERIFY(closeWindow(entry));
        QCOMPARE(journal.read(InMonth), "morning\r\nmine"_ba);
        QCOMPARE(journal.read(u"11月/"_s + side[0]), "morning\r\ntheirs\r\n"_ba);
    } else if (decision == u"take") {
        entry->TakeDiskButtonClick();
        QCOMPARE(entry->Memo->text(), u"morning\ntheirs\n"_s);
        QVERIFY(!entry->Memo->modified());
        QVERIFY(!barShown(entry));
        // The window's own text is kept aside, and the notice says where.
        const RecoveryStore store(QDir::currentPath());
        const QStringList kept = QDir(store.discardedFolder()).entryList(QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(entry->NoticeLabel->text().contains(kept[0]));
        // And for how long, before the copy goes for good.
        QVERIFY(entry->NoticeLabel->text().contains(u"%1 日間"_s.arg(RecoveryStore::KeepDiscardedDays)));
        QFile copyFile(store.discardedFolder() + u'/' + kept[0]);
        QVERIFY(copyFile.open(QIODevice::ReadOnly));
        const std::optional<RecoveryCopy> copy = RecoveryCopy::fromBytes(copyFile.readAll());
        QVERIFY(copy);
        QCOMPARE(copy->text, u"morning\nmine"_s);
        // And undo brings it back.
        entry->Memo->undo();
        QCOMPARE(entry->Memo->text(), u"morning\nmine"_s);
        entry->Memo->redo();
        QVERIFY(closeWindow(entry));
        QCOMPARE(journal.read(InMonth), "morning\r\ntheirs\r\n"_ba);
        QVERIFY(sideCopies(journal, u"11月"_s).isEmpty());
    } else if (decision == u"close") {
        QVERIFY(!closeWindow(entry));
        QVERIFY(barShown(entry));
        QCOMPARE(journal.read(InMonth), "morning\r\ntheirs\r\n"_ba);
        entry->KeepOwnButtonClick();
        QVERIFY(closeWindow(entry));
        QCOMPARE(journal.read(InMonth), "morning\r\nmine"_ba);
    } else if (decision == u"end") {
        form.reset();
        // Both versions are kept, and the person hears the copy's name in
        // the one box the shutdown shows.
        const QStringList side = sideCopies(journal, u"11月"_s);
        QCOMPARE(side.size(), 1);
        QCOMPARE(journal.read(u"11月/"_s + side[0]), "morning\r\ntheirs\r\n"_ba);
        QCOMPARE(journal.read(InMonth), "morning\r\nmine"_ba);
        QCOMPARE(journal.errors.size(), 1);
        QVERIFY(journal.errors[0].contains(side[0]));
        return;
    } else {
        QCOMPARE(entry->differenceText(),
                 u"- ディスク上の版 %1\n+ この画面の文章\n\n  morning\n- theirs\n- \n+ mine\n"_s.arg(InMonth));
        entry->DifferenceButtonClick();
        auto *view = entry->findChild<DifferenceView *>();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QVERIFY(!view->isModal());
        QCOMPARE(view->Text->toPlainText(), entry->differenceText());
        QVERIFY(barShown(entry)); // looking decides nothing
        entry->Memo->setModified(false);
    }
    QVERIFY(journal.errors.isEmpty());
}

// Between two looks of the watch, the save itself looks once more.
void TestOutside::lookedAtAgainRightBeforeTheSave()
{
    JournalFolder journal;
    journal.write(Day, "morning"_ba);
    TMainForm form(journal.root());
    TMemoForm *entry = openDay(form);
    typeAtEnd(entry, u" mine"_s);
    OtherProgram::replaceByRename(journal.path(Day), "theirs"_ba);
    QVERIFY(!closeWindow(entry));
    QVERIFY(barShown(entry));
    QCOMPARE(journal.read(Day), "theirs"_ba);
    QCOMPARE(entry->Memo->text(), u"morning mine"_s);
    entry->Memo->setModified(false);
}

void TestOutside::deletedOutsideKeepsTheText_data()
{
    QTest::addColumn<bool>("typed");
    QTest::newRow("no unsaved changes") << false;
    QTest::newRow("unsaved typing") << true;
}

void TestOutside::deletedOutsideKeepsTheText()
{
    QFETCH(bool, typed);
    JournalFolder journal;
    journal.write(InMonth, "kept\r\n"_ba);
    TMainForm form(journal.root());
    TMemoForm *entry = openDay(form);
    if (typed)
        typeAtEnd(entry, u"more"_s);
    const QString text = entry->Memo->text();
    QVERIFY(QFile::remove(journal.path(InMonth)));
    QTRY_VERIFY_WITH_TIMEOUT(noticeShown(entry), 5000);
    QVERIFY(entry->NoticeLabel->text().contains(InMonth));
    QCOMPARE(entry->Memo->text(), text);
    QVERIFY(entry->Memo->modified());
    QVERIFY(closeWindow(entry));
    // Written again where it was.
    QCOMPARE(journal.read(InMonth), typed ? "kept\r\nmore"_ba : "kept\r\n"_ba);
    QVERIFY(!journal.exists(Day));
    QVERIFY(journal.errors.isEmpty());
}

void TestOutside::deletedThenMadeAgain_data()
{
    QTest::addColumn<QByteArray>("back"); // what the other program puts in its place later
    QTest::addColumn<bool>("typed"); // typing after the file went
    // Who looks first once the file is back: the watch, the window's close
    // box or the program's end.
    QTest::addColumn<QString>("first");
    QTest::newRow("other text, untouched") << "theirs\r\n"_ba << false << u"watch"_s;
    QTest::newRow("same text, untouched") << "kept\r\n"_ba << false << u"watch"_s;
    QTest::newRow("other text, untouched, closed before the watch looks") << "theirs\r\n"_ba << false << u"close"_s;
    QTest::newRow("other text, untouched, program ends before the watch looks") << "theirs\r\n"_ba << false << u"end"_s;
    QTest::newRow("other text, typed since") << "theirs\r\n"_ba << true << u"watch"_s;
    QTest::newRow("other text, typed since, program ends before the watch looks")
        << "theirs\r\n"_ba << true << u"end"_s;
}

// A sync tool may delete an entry and make it again a moment later with
// another machine's text. A window nobody typed in takes that text as it
// takes any outside change; only typing makes it a conflict.
void TestOutside::deletedThenMadeAgain()
{
    QFETCH(QByteArray, back);
    QFETCH(bool, typed);
    QFETCH(QString, first);
    JournalFolder journal;
    journal.write(InMonth, "kept\r\n"_ba);
    auto form = std::make_unique<TMainForm>(journal.root());
    TMemoForm *entry = openDay(*form);
    QVERIFY(QFile::remove(journal.path(InMonth)));
    QTRY_VERIFY_WITH_TIMEOUT(noticeShown(entry), 5000);
    if (typed)
        typeAtEnd(entry, u"more"_s);
    const QString before = entry->Memo->text();
    OtherProgram::replaceByRename(journal.path(InMonth), back);

    if (first == u"end") {
        form.reset();
        if (typed) {
            QCOMPARE(journal.read(InMonth), "kept\r\nmore"_ba);
            const QStringList side = sideCopies(journal, u"11月"_s);
            QCOMPARE(side.size(), 1);
            QCOMPARE(journal.read(u"11月/"_s + side[0]), back);
            QCOMPARE(journal.errors.size(), 1);
        } else {
            QCOMPARE(journal.read(InMonth), back);
            QVERIFY(sideCopies(journal, u"11月"_s).isEmpty());
            QVERIFY(journal.errors.isEmpty());
        }
        return;
    }
    if (first == u"close") {
        QVERIFY(closeWindow(entry));
        QCOMPARE(journal.read(InMonth), back);
        QVERIFY(sideCopies(journal, u"11月"_s).isEmpty());
        QVERIFY(journal.errors.isEmpty());
        return;
    }
    if (typed) {
        QTRY_VERIFY_WITH_TIMEOUT(barShown(entry), 5000);
        QCOMPARE(entry->Memo->text(), before);
        QVERIFY(entry->Memo->modified());
        entry->KeepOwnButtonClick();
        QVERIFY(closeWindow(entry));
        QCOMPARE(journal.read(InMonth), "kept\r\nmore"_ba);
        const QStringList side = sideCopies(journal, u"11月"_s);
        QCOMPARE(side.size(), 1);
        QCOMPARE(journal.read(u"11月/"_s + side[0]), back);
        QVERIFY(journal.errors.isEmpty());
        return;
    }
    const QString after = EntryText::toEditor(back);
    QTRY_VERIFY_WITH_TIMEOUT(!entry->Memo->modified(), 5000);
    QCOMPARE(entry->Memo->text(), after);
    QVERIFY(!barShown(entry));
    if (after != before) {
        QVERIFY(entry->NoticeLabel->text().contains(u"読み込み直しました"_s));
        // Undo takes the window back to the text it had.
        entry->Memo->undo();
        QCOMPARE(entry->Memo->text(), before);
        entry->Memo->redo();
        QCOMPARE(entry->Memo->text(), after);
        QVERIFY(!entry->Memo->modified());
    } else {
        // Back as it was: nothing is left to say.
        QVERIFY(!noticeShown(entry));
    }
    QVERIFY(closeWindow(entry));
    QCOMPARE(journal.read(InMonth), back);
    QVERIFY(sideCopies(journal, u"11月"_s).isEmpty());
    QVERIFY(journal.errors.isEmpty());
}

void TestOutside::fileMadeForANewEntry_data()
{
    QTest::addColumn<bool>("typed");
    QTest::newRow("empty window") << false;
    QTest::newRow("unsaved typing") << true;
}

void TestOutside::fileMadeForANewEntry()
{
    QFETCH(bool, typed);
    JournalFolder journal;
    journal.mkdir(u"11月"_s);
    TMainForm form(journal.root());
    TMemoForm *entry = openDay(form);
    QCOMPARE(entry->FileName(), Day);
    if (typed)
        typeAtEnd(entry, u"mine"_s);
    // The other machine's entry of the day arrives through the sync tool.
    journal.write(InMonth, "theirs"_ba);
    if (!typed) {
        QTRY_COMPARE_WITH_TIMEOUT(entry->Memo->text(), u"theirs"_s, 5000);
        QCOMPARE(entry->FileName(), InMonth);
        typeAtEnd(entry, u" and mine"_s);
        QVERIFY(closeWindow(entry));
        QCOMPARE(journal.read(InMonth), "theirs and mine"_ba);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(barShown(entry), 5000);
        entry->KeepOwnButtonClick();
        QVERIFY(closeWindow(entry));
        QCOMPARE(journal.read(InMonth), "mine"_ba);
        const QStringList side = sideCopies(journal, u"11月"_s);
        QCOMPARE(side.size(), 1);
        QCOMPARE(journal.read(u"11月/"_s + side[0]), "theirs"_ba);
    }
    // Never a second file of the day in another place.
    QVERIFY(!journal.exists(Day));
    QVERIFY(journal.errors.isEmpty());
}

void TestOutside::utf8FromAnotherEditor_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("only read: left as it is") << false << u"晴れ、のち雨\n"_s.toUtf8();
    QTest::newRow("changed: saved in code page 932") << true << sj(u"晴れ、のち雨\r\n傘"_s);
}

void TestOutside::utf8FromAnotherEditor()
{
    QFETCH(bool, typed);
    QFETCH(QByteArray, after);
    JournalFolder journal;
    journal.write(Day, u"晴れ、のち雨\n"_s.toUtf8());
    TMainForm form(journal.root());
    TMemoForm *entry = openDay(form);
    QCOMPARE(entry->Memo->text(), u"晴れ、のち雨\n"_s);
    QCOMPARE(entry->encoding(), EntryEncoding::Utf8);
    QVERIFY(noticeShown(entry));
    QVERIFY(entry->NoticeLabel->text().contains(u"UTF-8"_s));
    // A recovery copy of that very text is no unsaved text.
    {
        const RecoveryStore store(QDir::currentPath());
        RecoveryCopy copy;
        copy.journal = QDir::currentPath();
        copy.title = sj(u"2000年11月20日"_s);
        copy.fileName = Day;
        copy.text = u"晴れ、のち雨\n"_s;
        copy.written = QDateTime::currentDateTimeUtc();
        QDir().mkpath(store.recoveryFolder());
        QFile f(store.recoveryFolder() + u"/earlier-19700101-1.qrc"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(copy.toBytes());
        f.close();
        QVERIFY(RecoveryCheck::pending(store).isEmpty());
    }
    if (typed)
        typeAtEnd(entry, u"傘"_s);
    QVERIFY(closeWindow(entry));
    QCOMPARE(journal.read(Day), after);
    QVERIFY(journal.errors.isEmpty());
}

void TestOutside::utf8WithCharactersTheJournalCannotHold_data()
{
    QTest::addColumn<bool>("programEnds"); // instead of the person closing the window
    QTest::newRow("window closed") << false;
    QTest::newRow("program ends") << true;
}

void TestOutside::utf8WithCharactersTheJournalCannotHold()
{
    QFETCH(bool, programEnds);
    JournalFolder journal;
    journal.write(Day, u"晴れ😀 ☃\n"_s.toUtf8());
    auto form = std::make_unique<TMainForm>(journal.root());
    TMemoForm *entry = openDay(*form);
    QCOMPARE(entry->Memo->text(), u"晴れ😀 ☃\n"_s);
    QVERIFY(entry->NoticeLabel->text().contains(u"「😀☃」"_s));
    typeAtEnd(entry, u"x"_s);
    if (programEnds) {
        // Nobody is left to edit the text: the box names the characters
        // and where the text went; the file stays as it was.
        const QString copyPath = entry->recoveryCopyPath();
        form.reset();
        QCOMPARE(journal.errors.size(), 1);
        QVERIFY(journal.errors[0].contains(u"「😀☃」"_s));
        QVERIFY(journal.errors[0].contains(QDir::toNativeSeparators(copyPath)));
        QCOMPARE(journal.read(Day), u"晴れ😀 ☃\n"_s.toUtf8());
        QFile copyFile(copyPath);
        QVERIFY(copyFile.open(QIODevice::ReadOnly));
        const std::optional<RecoveryCopy> copy = RecoveryCopy::fromBytes(copyFile.readAll());
        QVERIFY(copy);
        QCOMPARE(copy->text, u"晴れ😀 ☃\nx"_s);
        return;
    }
    // Refused as typing them would be: named in the window, no box to
    // answer, and nothing dropped.
    QVERIFY(!closeWindow(entry));
    QVERIFY(journal.errors.isEmpty());
    QVERIFY(noticeShown(entry));
    QVERIFY(entry->NoticeLabel->text().contains(u"「😀☃」"_s));
    QCOMPARE(entry->Memo->text(), u"晴れ😀 ☃\nx"_s);
    QCOMPARE(journal.read(Day), u"晴れ😀 ☃\n"_s.toUtf8());
    // Once they are gone, it is saved, in code page 932.
    QTextCursor all(entry->Memo->document());
    all.select(QTextCursor::Document);
    all.insertText(u"晴れ\nx"_s);
    QVERIFY(closeWindow(entry));
    QCOMPARE(journal.read(Day), sj(u"晴れ\r\nx"_s));
    QVERIFY(journal.errors.isEmpty());
}

void TestOutside::conflictFilesAreNeverEntries_data()
{
    QTest::addColumn<QString>("label"); // the day node's label, as a person might rename it
    QTest::addColumn<bool>("conflict");
    QTest::newRow("Syncthing") << u"20日.sync-conflict-20001120-101500-ABCDEFG"_s << true;
    QTest::newRow("Dropbox, Japanese") << u"20日 (Taro の競合コピー 2000-11-20)"_s << true;
    QTest::newRow("this program's copy") << u"20日 (ディスク上の版 2000-11-20 10.15.00)"_s << true;
    // Only the word: an entry, opened and saved as any other.
    QTest::newRow("競合 in the title") << u"競合分析"_s << false;
    QTest::newRow("conflicted copy in the title") << u"conflicted copy の直し方"_s << false;
}

void TestOutside::conflictFilesAreNeverEntries()
{
    QFETCH(QString, label);
    QFETCH(bool, conflict);
    JournalFolder journal;
    const QString file = u"2000年11月"_s + label + u".TXT"_s;
    journal.write(file, "the other version"_ba);
    journal.write(u"Quillory.qix"_s, sj(u"2000年\r\n\t11月\r\n\t\t"_s + label + u"\r\n"_s));
    TMainForm form(journal.root());
    form.OpenEntry(sj(u"2000年11月"_s + label));
    TMemoForm *entry = form.entryWindows().last();
    QCOMPARE(entry->isReadOnly(), conflict);
    QCOMPARE(entry->Memo->text(), conflict ? QString() : u"the other version"_s);
    QCOMPARE(noticeShown(entry), conflict);
    if (conflict)
        QVERIFY(entry->NoticeLabel->text().contains(file));
    entry->Memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(entry->Memo, u" typed"_s);
    QVERIFY(closeWindow(entry));
    QCOMPARE(journal.read(file), conflict ? "the other version"_ba : "the other version typed"_ba);
    QVERIFY(journal.errors.isEmpty());
}

void TestOutside::indexChangedOutsideIsKeptOnce()
{
    JournalFolder journal;
    const QByteArray theirs = sj(u"2000年\r\n\t11月\r\n\t\t20日\r\n\t\t21日\r\n"_s);
    journal.write(u"Quillory.qix"_s, sj(u"2000年\r\n\t11月\r\n\t\t20日\r\n"_s));
    {
        TMainForm form(journal.root());
        form.SelectDateNode(QDate(2000, 12, 1));
        OtherProgram::replaceByRename(journal.path(u"Quillory.qix"_s), theirs);
    }
    QCOMPARE(journal.read(u"Quillory-1.qix"_s), theirs);
    QCOMPARE(journal.read(u"Quillory.qix"_s), sj(u"2000年\r\n\t11月\r\n\t\t20日\r\n\t12月\r\n\t\t1日\r\n"_s));
    QCOMPARE(journal.errors.size(), 1);
    QVERIFY(journal.errors[0].contains(u"Quillory-1.qix"_s));
    // The next run reads what this one wrote: nothing more to keep or say.
    journal.errors.clear();
    {
        TMainForm form(journal.root());
        OtherProgram::touch(journal.path(u"Quillory.qix"_s));
    }
    QVERIFY(!journal.exists(u"Quillory-2.qix"_s));
    QVERIFY(journal.errors.isEmpty());
}

// The settings file is read afresh at every access: what another program
// wrote into it while the program ran survives the shutdown's writes.
void TestOutside::settingsChangedOutsideSurvive()
{
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, "[Memo]\r\nWordWrap=1\r\n"_ba);
    {
        TMainForm form(journal.root());
        OtherProgram::replaceByRename(journal.path(u"Quillory.ini"_s),
                                      "[Memo]\r\nWordWrap=1\r\n[Input]\r\n112=from the other machine\r\n"_ba);
    }
    const QByteArray ini = journal.read(u"Quillory.ini"_s);
    QVERIFY2(ini.contains("112=from the other machine"), ini.constData());
    QVERIFY2(ini.contains("Lastday=2000/11/20"), ini.constData());
}

void TestOutside::laterStartIsAnswered()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"instance.sock"_s);
    // Nobody listens: no answer, at once.
    QVERIFY(!RunningInstance::askToComeForward(name, 3000));

    RunningInstance running;
    int asked = 0;
    connect(&running, &RunningInstance::comeForwardRequested, this, [&asked] { ++asked; });
    // A socket left by a run that crashed is no obstacle.
    QFile stale(name);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    QVERIFY(running.listen(name));
    auto answered = std::async(std::launch::async, [&] { return RunningInstance::askToComeForward(name, 5000); });
    QTRY_VERIFY(answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    QVERIFY(answered.get());
    QCOMPARE(asked, 1);

    // A run that listens but never answers (hung) is given up on.
    running.close();
    QLocalServer hung;
    QVERIFY(hung.listen(name));
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!RunningInstance::askToComeForward(name, 500));
    QVERIFY(waited.elapsed() < 3000);

    // The main window comes forward when asked, even from a minimised state.
    JournalFolder journal;
    TMainForm form(journal.root());
    form.showMinimized();
    form.comeForward();
    QVERIFY(!(form.windowState() & Qt::WindowMinimized));
    QVERIFY(form.isVisible());
}

QTEST_MAIN(TestOutside)
#include "tst_outside.moc"
