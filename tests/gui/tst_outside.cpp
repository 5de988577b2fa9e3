// Entry windows beside other programs, where the window itself matters:
// the reload that undo takes back, the change bar and its buttons, the
// close box and the program's end with a choice open or characters the
// journal cannot hold, typing into a conflict copy; the index and the
// settings changed outside, and the word between two runs on one journal.
// The rules of an entry beside other programs are tested without a window
// in tests/unit/entries/tst_entrydocument.cpp.

#include "tests/gui/GuiHelpers.h"
#include "tests/support/JournalFolder.h"
#include "tests/support/OtherProgram.h"

#include "app/FMain.h"
#include "archive/LhaHeader.h"
#include "entries/DifferenceView.h"
#include "entries/FMemo.h"
#include "entries/KeptVersionsBar.h"
#include "entries/MemoEdit.h"
#include "entries/OutsideChangeBar.h"
#include "entries/core/RecoveryCopy.h"
#include "launch/RunningInstance.h"
#include "platform/Cp932.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLocalServer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <cstring>
#include <future>
#include <memory>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

const QString Day = u"2000年11月20日.TXT"_s;
const QString InMonth = u"11月/2000年11月20日.TXT"_s;

TMemoForm *openDay(TMainForm &form)
{
    form.OpenDateEntry(QDate(2000, 11, 20));
    return entryWindows(form).last();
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

// What another program puts in place of the entry's file.
const QByteArray Theirs = "morning\r\ntheirs\r\n"_ba;

// The day's entry opened, typed into, and then replaced by another
// program: the window's text holds unsaved changes the file does not have.
TMemoForm *openAndChangeOutside(TMainForm &form, const JournalFolder &journal)
{
    journal.write(InMonth, "morning\r\n"_ba);
    TMemoForm *entry = openDay(form);
    typeAtEnd(entry, u"mine"_s);
    OtherProgram::replaceByRename(journal.path(InMonth), Theirs);
    return entry;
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

public:
    // The change bar's buttons.
    enum class Decision { KeepOwn, TakeDisk, Difference };
    Q_ENUM(Decision)

private Q_SLOTS:
    void windowWithoutChangesTakesTheNewText();
    void changesOnOtherLinesAreMergedWithUndo();
    void closeBoxWaitsForTheChoice();
    void programEndKeepsBothVersions();
    void barButtonsAnswerTheChoice_data();
    void barButtonsAnswerTheChoice();
    void utf8WithCharactersTheJournalCannotHold_data();
    void utf8WithCharactersTheJournalCannotHold();
    void conflictFileRefusesTyping();
    void indexChangedOutsideIsKeptOnce();
    void settingsChangedOutsideSurvive();
    void linksAtSettingsAndIndexAreToldOnce();
    void laterStartIsAnswered();
    void anotherUsersListenerIsNotAsked();
};

// A reload is one step in the editor's undo history, and its notice goes
// with the next key typed.
void TestOutside::windowWithoutChangesTakesTheNewText()
{
    JournalFolder journal;
    journal.write(InMonth, sj(u"晴れ\r\n"_s));
    TMainForm form(journal.root());
    TMemoForm *entry = openDay(form);
    QCOMPARE(entry->Memo->text(), u"晴れ\n"_s);

    OtherProgram::replaceByRename(journal.path(InMonth), sj(u"雨のち晴れ\r\n"_s));
    // The watch notices by itself.
    QTRY_COMPARE_WITH_TIMEOUT(entry->Memo->text(), u"雨のち晴れ\n"_s, 5000);
    QVERIFY(!entry->Memo->modified());
    QVERIFY(noticeShown(entry));
    QVERIFY(entry->NoticeLabel->text().contains(InMonth));
    QVERIFY(!barShown(entry));

    // Undo takes the window back to the text it had.
    entry->Memo->undo();
    QCOMPARE(entry->Memo->text(), u"晴れ\n"_s);
    QVERIFY(entry->Memo->modified());
    entry->Memo->redo();
    QCOMPARE(entry->Memo->text(), u"雨のち晴れ\n"_s);
    QVERIFY(!entry->Memo->modified());
    // The notice goes with the next change; typing goes on from there.
    typeAtEnd(entry, u"!"_s);
    QVERIFY(!noticeShown(entry));
    QVERIFY(closeWindow(entry));
    QCOMPARE(journal.read(InMonth), sj(u"雨のち晴れ\r\n!"_s));
    QVERIFY(journal.errors.isEmpty());
}

// Another program's change on other lines than the window's typing is
// merged into the window as one step of its undo history: undo gives back
// exactly the text before it, the merged text stays unsaved, and the
// close saves it.
void TestOutside::changesOnOtherLinesAreMergedWithUndo()
{
    JournalFolder journal;
    journal.write(InMonth, sj(u"朝\r\n昼\r\n夜\r\n"_s));
    TMainForm form(journal.root());
    TMemoForm *entry = openDay(form);
    typeAtEnd(entry, u"メモ"_s);
    const QString mine = u"朝\n昼\n夜\nメモ"_s;
    QCOMPARE(entry->Memo->text(), mine);
    OtherProgram::replaceByRename(journal.path(InMonth), sj(u"朝は晴れ\r\n昼\r\n夜\r\n"_s));

    const QString merged = u"朝は晴れ\n昼\n夜\nメモ"_s;
    QTRY_COMPARE_WITH_TIMEOUT(entry->Memo->text(), merged, 5000);
    QVERIFY(!barShown(entry));
    QVERIFY(noticeShown(entry));
    QVERIFY(entry->NoticeLabel->text().contains(InMonth));
    QVERIFY(entry->NoticeLabel->text().contains(u"Ctrl+Z"_s));
    QVERIFY(entry->Memo->modified());
    QVERIFY(entry->windowTitle().endsWith(TMemoForm::UnsavedMark));
    // The caret stays after the typing, where the person goes on.
    QCOMPARE(entry->Memo->textCursor().position(), int(merged.size()));

    entry->Memo->undo();
    QCOMPARE(entry->Memo->text(), mine);
    QVERIFY(entry->Memo->modified());
    entry->Memo->redo();
    QCOMPARE(entry->Memo->text(), merged);
    QVERIFY(closeWindow(entry));
    QCOMPARE(journal.read(InMonth), sj(u"朝は晴れ\r\n昼\r\n夜\r\nメモ"_s));
    QVERIFY(sideCopies(journal, u"11月"_s).isEmpty());
    QVERIFY(journal.errors.isEmpty());
}

// The close box waits for an answer: the window stays with its text and
// the bar.
void TestOutside::closeBoxWaitsForTheChoice()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    TMemoForm *entry = openAndChangeOutside(form, journal);
    QTRY_VERIFY_WITH_TIMEOUT(barShown(entry), 5000);
    QVERIFY(!closeWindow(entry));
    QVERIFY(barShown(entry));
    QCOMPARE(journal.read(InMonth), Theirs);
    entry->ChangeBar->KeepOwnButton->click();
    QVERIFY(closeWindow(entry));
    QCOMPARE(journal.read(InMonth), "morning\r\nmine"_ba);
    QVERIFY(journal.errors.isEmpty());
}

// The program's end cannot wait for one: both versions are kept, and the
// person hears the copy's name in the one box the shutdown shows.
void TestOutside::programEndKeepsBothVersions()
{
    JournalFolder journal;
    {
        TMainForm form(journal.root());
        TMemoForm *entry = openAndChangeOutside(form, journal);
        QTRY_VERIFY_WITH_TIMEOUT(barShown(entry), 5000);
    }
    QCOMPARE(journal.read(InMonth), "morning\r\nmine"_ba);
    const QStringList side = sideCopies(journal, u"11月"_s);
    QCOMPARE(side.size(), 1);
    QCOMPARE(journal.errors,
             QStringList{u"%1 はほかのプログラムでも変更されていたため、そちらの文章を %2 として残しました."_s.arg(
                 InMonth, u"11月/"_s + side[0])});
}

void TestOutside::barButtonsAnswerTheChoice_data()
{
    QTest::addColumn<Decision>("decision");
    QTest::newRow("keep the window's text") << Decision::KeepOwn;
    QTest::newRow("take the version on disk") << Decision::TakeDisk;
    QTest::newRow("show the difference") << Decision::Difference;
}

// The bar shows while the entry's document offers its choice, and its
// buttons answer it.
void TestOutside::barButtonsAnswerTheChoice()
{
    QFETCH(Decision, decision);
    JournalFolder journal;
    TMainForm form(journal.root());
    TMemoForm *entry = openAndChangeOutside(form, journal);
    QTRY_VERIFY_WITH_TIMEOUT(barShown(entry), 5000);
    QVERIFY(entry->ChangeBar->MessageLabel->text().contains(InMonth));
    QCOMPARE(entry->Memo->text(), u"morning\nmine"_s);

    switch (decision) {
    case Decision::Difference: {
        entry->ChangeBar->DifferenceButton->click();
        auto *view = entry->findChild<DifferenceView *>();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QVERIFY(!view->isModal());
        QVERIFY(view->BeforeLabel->text().contains(u"ディスク上の版 "_s + InMonth));
        QVERIFY(view->AfterLabel->text().contains(u"この画面の文章"_s));
        QVERIFY(!view->SameLabel->isVisibleTo(view));
        // The file's final line break is no removed line of its own.
        QCOMPARE(view->Text->toPlainText(), u"  morning\n- theirs\n+ mine"_s);
        const QTextDocument *shown = view->Text->document();
        QCOMPARE(shown->findBlockByNumber(0).blockFormat().background().style(), Qt::NoBrush);
        QCOMPARE(shown->findBlockByNumber(1).blockFormat().background().color(),
                 DifferenceView::removedColour(view->Text->palette()));
        QCOMPARE(shown->findBlockByNumber(2).blockFormat().background().color(),
                 DifferenceView::addedColour(view->Text->palette()));
        QVERIFY(barShown(entry)); // looking decides nothing
        entry->Memo->setModified(false);
        break;
    }
    case Decision::KeepOwn: {
        entry->ChangeBar->KeepOwnButton->click();
        QVERIFY(!barShown(entry));
        const QStringList side = sideCopies(journal, u"11月"_s);
        QCOMPARE(side.size(), 1);
        QVERIFY(noticeShown(entry));
        QVERIFY(entry->NoticeLabel->text().contains(side[0]));
        // The backup takes it, under its code page 932 name.
        form.BackUpFileMenuItemClick();
        QVERIFY(archivedNames(journal.read(u"Quillory.lzh"_s)).contains(u"11月/"_s + side[0]));
        QVERIFY(closeWindow(entry));
        QCOMPARE(journal.read(InMonth), "morning\r\nmine"_ba);
        break;
    }
    case Decision::TakeDisk:
        entry->ChangeBar->TakeDiskButton->click();
        QCOMPARE(entry->Memo->text(), u"morning\ntheirs\n"_s);
        QVERIFY(!entry->Memo->modified());
        QVERIFY(!barShown(entry));
        QVERIFY(noticeShown(entry));
        // Where the window's text went is said as a person finds it again,
        // never as the program's own file.
        QVERIFY(entry->NoticeLabel->text().contains(u"Ctrl+Z"_s));
        QVERIFY(entry->NoticeLabel->text().contains(u"残してある版の一覧"_s));
        QVERIFY(!entry->NoticeLabel->text().contains(u'/'));
        QVERIFY(!entry->VersionsBar->isHidden());
        // Undo brings the window's text back.
        entry->Memo->undo();
        QCOMPARE(entry->Memo->text(), u"morning\nmine"_s);
        entry->Memo->redo();
        QVERIFY(closeWindow(entry));
        QCOMPARE(journal.read(InMonth), Theirs);
        break;
    default:
        QFAIL("a decision the test does not know");
    }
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
        // and that the next start offers the text, asks for no edit and
        // shows no internal file; the file stays as it was.
        const QString copyPath = entry->recoveryCopyPath();
        form.reset();
        QCOMPARE(journal.errors.size(), 1);
        QVERIFY(journal.errors[0].contains(u"「😀☃」"_s));
        QVERIFY(journal.errors[0].contains(u"次に起動したとき"_s));
        QVERIFY(!journal.errors[0].contains(u"消して"_s));
        QVERIFY(!journal.errors[0].contains(QFileInfo(copyPath).fileName()));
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

// A sync tool's conflict copy opens read-only: typing goes nowhere, and the
// file stays as it was.
void TestOutside::conflictFileRefusesTyping()
{
    JournalFolder journal;
    const QString label = u"20日.sync-conflict-20001120-101500-ABCDEFG"_s;
    const QString file = u"2000年11月"_s + label + u".TXT"_s;
    journal.write(file, "the other version"_ba);
    journal.write(u"Quillory.qix"_s, sj(u"2000年\r\n\t11月\r\n\t\t"_s + label + u"\r\n"_s));
    TMainForm form(journal.root());
    form.OpenEntry(sj(u"2000年11月"_s + label));
    TMemoForm *entry = entryWindows(form).last();
    QVERIFY(entry->isReadOnly());
    QVERIFY(noticeShown(entry));
    QVERIFY(entry->NoticeLabel->text().contains(file));
    entry->Memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(entry->Memo, u" typed"_s);
    QCOMPARE(entry->Memo->text(), QString());
    QVERIFY(closeWindow(entry));
    QCOMPARE(journal.read(file), "the other version"_ba);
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

// A journal folder received with its settings and index files pointing
// elsewhere: the run writes neither target, puts files of its own in the
// links' places, and says so once for each.
void TestOutside::linksAtSettingsAndIndexAreToldOnce()
{
    JournalFolder journal;
    const QByteArray settings = "[Memo]\r\nWordWrap=1\r\n"_ba;
    const QByteArray index = sj(u"2000年\r\n\t11月\r\n\t\t20日\r\n"_s);
    journal.write(u"../settings elsewhere"_s, settings);
    journal.write(u"../index elsewhere"_s, index);
    const std::pair<QString, QString> links[] = {{u"Quillory.ini"_s, u"../settings elsewhere"_s},
                                                 {u"Quillory.qix"_s, u"../index elsewhere"_s}};
    for (const auto &[name, target] : links)
        QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(journal.path(name)).constData()),
                 0);
    {
        TMainForm form(journal.root());
        form.SelectDateNode(QDate(2000, 12, 1));
    }
    QCOMPARE(journal.read(u"../settings elsewhere"_s), settings);
    QCOMPARE(journal.read(u"../index elsewhere"_s), index);
    for (const QString &name : {u"Quillory.ini"_s, u"Quillory.qix"_s}) {
        QVERIFY(!QFileInfo(journal.path(name)).isSymLink());
        QVERIFY(QFileInfo(journal.path(name)).isFile());
    }
    // The index starts from no file: nothing of what the link pointed to.
    QCOMPARE(journal.read(u"Quillory.qix"_s), sj(u"2000年\r\n\t12月\r\n\t\t1日\r\n"_s));
    const QString told = journal.errors.join(u"\n"_s);
    const QString replaced = u" はシンボリックリンクでした。リンク先には書き込まず、リンクをファイルに置き換えました"_s;
    QCOMPARE(told.count(u"Quillory.qix"_s + replaced), 1);
    QCOMPARE(told.count(QDir::current().filePath(u"Quillory.ini"_s) + replaced), 1);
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
    QCOMPARE(RunningInstance::askToComeForward(name, 3000), RunningInstance::Reply::NoAnswer);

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
    QCOMPARE(answered.get(), RunningInstance::Reply::CameForward);
    QCOMPARE(asked, 1);

    // A run that listens but never answers (hung) is given up on.
    running.close();
    QLocalServer hung;
    QVERIFY(hung.listen(name));
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(RunningInstance::askToComeForward(name, 500), RunningInstance::Reply::NoAnswer);
    QVERIFY(waited.elapsed() < 3000);

    // The main window comes forward when asked, even from a minimised state.
    JournalFolder journal;
    TMainForm form(journal.root());
    form.showMinimized();
    form.comeForward();
    QVERIFY(!(form.windowState() & Qt::WindowMinimized));
    QVERIFY(form.isVisible());
}

void TestOutside::anotherUsersListenerIsNotAsked()
{
    if (::geteuid() != 0)
        QSKIP("a program of another user can only be started by root");
    const struct passwd *nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QByteArray name = QFile::encodeName(dir.filePath(u"instance.sock"_s));
    int pipes[2];
    QCOMPARE(::pipe(pipes), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Another user listens where this one's program would, and tells
        // how many bytes it was sent.
        ::close(pipes[0]);
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            _exit(2);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0)
            _exit(3);
        char ready = 'r';
        if (::write(pipes[1], &ready, 1) != 1)
            _exit(4);
        const int asker = ::accept(listener, nullptr, nullptr);
        char heard[64];
        const ssize_t got = asker < 0 ? -1 : ::recv(asker, heard, sizeof heard, 0);
        const char count = char('0' + (got < 0 ? 0 : got > 9 ? 9 : got));
        _exit(::write(pipes[1], &count, 1) == 1 ? 0 : 5);
    }
    ::close(pipes[1]);
    char ready = 0;
    QCOMPARE(::read(pipes[0], &ready, 1), ssize_t(1));
    uid_t listener = 0;
    QCOMPARE(RunningInstance::askToComeForward(QFile::decodeName(name), 3000, &listener),
             RunningInstance::Reply::OtherUser);
    QCOMPARE(listener, nobody->pw_uid);
    char heard = 0;
    QCOMPARE(::read(pipes[0], &heard, 1), ssize_t(1));
    ::close(pipes[0]);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    // Nothing was said to it: it cannot answer for this user's program.
    QCOMPARE(heard, '0');
}

QTEST_MAIN(TestOutside)
#include "tst_outside.moc"
