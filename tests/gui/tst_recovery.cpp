// Nothing typed is lost: recovery copies while typing, a save that fails
// keeps the window, a shutdown that makes every text safe first, the
// restore of what an earlier run left, and the smaller guards around them.

#include "tests/gui/GuiHelpers.h"
#include "tests/support/JournalFolder.h"

#include "app/DateTreeView.h"
#include "app/FMain.h"
#include "app/MessageBar.h"
#include "app/core/TreeNodes.h"
#include "app/recovery/RecoveryDialog.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "entries/core/LineDiff.h"
#include "entries/core/RecoveryCheck.h"
#include "entries/core/RecoveryStore.h"
#include "platform/Cp932.h"
#include "platform/FileMessages.h"
#include "platform/IniFile.h"
#include "tests/support/EnumNames.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ReadOnlyFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

const QString Day = u"2000年11月20日.TXT"_s;

TMemoForm *openDay(TMainForm &form, QDate date = QDate(2000, 11, 20))
{
    form.OpenDateEntry(date);
    return entryWindows(form).last();
}

// What an earlier run of the program left for the entry of 20 November.
QString leaveCopy(const QString &text, std::optional<FileFingerprint> base)
{
    const RecoveryStore store(QDir::currentPath());
    QDir().mkpath(store.recoveryFolder());
    RecoveryCopy copy;
    copy.journal = QDir::currentPath();
    copy.title = sj(u"2000年11月20日"_s);
    copy.fileName = Day;
    copy.base = base;
    copy.written = QDateTime::currentDateTimeUtc().addSecs(-3600);
    copy.text = text;
    const QString path = store.recoveryFolder() + u"/earlier-19700101-1.qrc"_s;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(copy.toBytes());
    return path;
}

QStringList copiesOnDisk()
{
    return QDir(RecoveryStore(QDir::currentPath()).recoveryFolder()).entryList(QDir::Files);
}

// Why the entry cannot be saved as its window closes.
enum class Failure { FullDisk, ReadOnlyFolder, NameTooLong };

// What a failed close left, as a child's exit status carries it.
enum Look { AllThere = 0, WindowGone = 1, TextChanged = 2, OtherErrors = 3, NotOneCopy = 4 };

char *toString(Look look)
{
    return enumName(look, {{AllThere, "AllThere"},
                           {WindowGone, "WindowGone"},
                           {TextChanged, "TextChanged"},
                           {OtherErrors, "OtherErrors"},
                           {NotOneCopy, "NotOneCopy"}});
}

} // namespace

class TestRecovery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typingKeepsACopyUntilSaved();
    void failedCloseKeepsTheWindow_data();
    void failedCloseKeepsTheWindow();
    void shutdownMakesTextsSafeFirst();
    void unreadableEntryIsLeftAlone();
    void specialFilesAreLeftAlone();
    void restoreOffersEveryCopy();
    void restoreKeepsAFileChangedMeanwhile();
    void damagedIndexIsAnnouncedAtStart();
    void readOnlyJournalIsAnnouncedAtStart();
    void templateThatChangesNothing();
    void labelsThatWouldBreakTheIndex_data();
    void labelsThatWouldBreakTheIndex();
};

void TestRecovery::typingKeepsACopyUntilSaved()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    TMemoForm *entry = openDay(form);
    QTest::keyClicks(entry->Memo, u"evening"_s);
    // Within a moment of the pause, and outside the journal folder.
    QTRY_COMPARE_WITH_TIMEOUT(copiesOnDisk().size(), 1, 5000);
    const std::optional<RecoveryCopy> copy = RecoveryStore(QDir::currentPath()).list().value(0).copy;
    QVERIFY(copy);
    QCOMPARE(copy->text, u"evening"_s);
    QCOMPARE(copy->title, sj(u"2000年11月20日"_s));
    QVERIFY(!journal.exists(Day));

    QPointer<TMemoForm> closing = entry;
    entry->close();
    QTRY_VERIFY(closing.isNull());
    QCOMPARE(journal.read(Day), "evening"_ba);
    QVERIFY(copiesOnDisk().isEmpty());

    // Typing and undoing it back needs no copy.
    entry = openDay(form);
    QTest::keyClicks(entry->Memo, u"x"_s);
    QVERIFY(entry->keepRecoveryCopy());
    QCOMPARE(copiesOnDisk().size(), 1);
    entry->Memo->undo();
    QVERIFY(!entry->Memo->modified());
    QVERIFY(copiesOnDisk().isEmpty());
}

void TestRecovery::failedCloseKeepsTheWindow_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::newRow("full disk") << Failure::FullDisk;
    QTest::newRow("folder cannot be written") << Failure::ReadOnlyFolder;
    QTest::newRow("name too long for the file system") << Failure::NameTooLong;
}

void TestRecovery::failedCloseKeepsTheWindow()
{
    QFETCH(Failure, failure);
    JournalFolder journal;
    journal.write(Day, "old"_ba);
    TMainForm form(journal.root());
    TMemoForm *entry = nullptr;
    QString file = Day;
    if (failure == Failure::NameTooLong) {
        const QString title = u"とても長い題名"_s.repeated(20);
        form.OpenEntry(sj(title));
        entry = entryWindows(form).last();
        file = title + u".TXT"_s;
    } else {
        entry = openDay(form);
    }
    QTest::keyClicks(entry->Memo, u" and new"_s);
    const QString typed = entry->Memo->text();
    const QString expected = ErrorBox::textFor(FileMessages::cannotCreate(file));

    // The step closes the window the way its close box does, and tells
    // whether the window, its text and the copy are all still there.
    const auto closeAndLook = [&]() -> int {
        QPointer<TMemoForm> closing = entry;
        entry->close();
        QApplication::processEvents();
        if (closing.isNull())
            return WindowGone;
        if (entry->Memo->text() != typed || !entry->Memo->modified())
            return TextChanged;
        if (journal.errors != QStringList{expected})
            return OtherErrors;
        if (copiesOnDisk().size() != 1)
            return NotOneCopy;
        return AllThere;
    };

    std::optional<int> outcome;
    switch (failure) {
    case Failure::FullDisk:
        // The copy goes to another disk than the journal's: here, it is
        // written before the limit starts.
        QVERIFY(entry->keepRecoveryCopy());
        outcome = runWithFileSizeLimit(0, closeAndLook);
        break;
    case Failure::ReadOnlyFolder: {
        QVERIFY(entry->keepRecoveryCopy());
        ReadOnlyFolder readOnly(journal.path(u"."_s));
        if (!readOnly.problem().isEmpty())
            QSKIP(qPrintable(readOnly.problem()));
        outcome = closeAndLook();
        break;
    }
    case Failure::NameTooLong:
        outcome = closeAndLook();
        break;
    default:
        QFAIL("a failure this test does not know");
    }
    QVERIFY2(outcome.has_value(), "the child crashed or hung");
    QCOMPARE(Look(*outcome), AllThere);
    QCOMPARE(journal.read(Day), "old"_ba);
    entry->Memo->setModified(false); // nothing more to try here
}

void TestRecovery::shutdownMakesTextsSafeFirst()
{
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, "[Memo]\r\nWordWrap=1\r\n"_ba);
    auto form = std::make_unique<TMainForm>(journal.root());
    TMemoForm *entry = openDay(*form);
    QTest::keyClicks(entry->Memo, u"typed before the end"_s);
    const QString copyPath = entry->recoveryCopyPath();

    {
        ReadOnlyFolder readOnly(journal.path(u"."_s));
        if (!readOnly.problem().isEmpty())
            QSKIP(qPrintable(readOnly.problem()));
        form.reset();
    }
    // Every failure in one box, shown after all steps ran; the entry's
    // message says that the next start offers its text, in words and not
    // by the copy's internal file.
    QCOMPARE(journal.errors.size(), 1);
    const QString box = journal.errors.first();
    QVERIFY(box.contains(FileMessages::cannotCreate(u"Quillory.qix"_s)));
    QVERIFY(box.contains(FileMessages::cannotCreate(Day)));
    QVERIFY(box.contains(u"次に起動したとき"_s));
    QVERIFY(!box.contains(QFileInfo(copyPath).fileName()));
    QVERIFY(box.contains(u"に書き込めません"_s));
    const std::optional<RecoveryCopy> copy = RecoveryStore(QDir::currentPath()).list().value(0).copy;
    QVERIFY(copy);
    QCOMPARE(copy->text, u"typed before the end"_s);
}

void TestRecovery::unreadableEntryIsLeftAlone()
{
    JournalFolder journal;
    journal.write(Day, "private"_ba);
    journal.write(u"11月/2000年11月20日.TXT"_s, "a later place"_ba);
    QVERIFY(QFile::setPermissions(journal.path(u"."_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                            | QFile::ReadOther | QFile::ExeOther | QFile::WriteOther));
    QVERIFY(QFile::setPermissions(journal.path(Day), QFile::Permissions()));
    TMainForm form(journal.root());
    const std::optional<int> outcome = runAsOrdinaryUser([&] {
        TMemoForm *entry = openDay(form);
        if (!entry->isReadOnly() || !entry->NoticeLabel->text().contains(Day))
            return 1;
        QTest::keyClicks(entry->Memo, u"typed"_s);
        delete entry;
        return journal.errors.isEmpty() ? 0 : 2;
    });
    QFile::setPermissions(journal.path(Day), QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY2(outcome.has_value(), "the child crashed or hung");
    QCOMPARE(*outcome, 0);
    QCOMPARE(journal.read(Day), "private"_ba);
    QCOMPARE(journal.read(u"11月/2000年11月20日.TXT"_s), "a later place"_ba);
}

// A pipe where a file is expected would make a read wait forever, and a
// replace would put a file in its place.
void TestRecovery::specialFilesAreLeftAlone()
{
    JournalFolder journal;
    for (const QString &name : {u"Quillory.qix"_s, u"Quillory.ini"_s, Day})
        QCOMPARE(mkfifo(QFile::encodeName(journal.path(name)).constData(), 0600), 0);
    {
        TMainForm form(journal.root());
        TMemoForm *entry = openDay(form);
        QCOMPARE(entry->Memo->text(), QString());
        QTest::keyClicks(entry->Memo, u"text"_s);
        QPointer<TMemoForm> closing = entry;
        entry->close();
        QApplication::processEvents();
        QVERIFY(!closing.isNull()); // the save was refused: the window stays
        entry->Memo->setModified(false);
    }
    for (const QString &name : {u"Quillory.qix"_s, u"Quillory.ini"_s, Day}) {
        struct stat st
        {
        };
        QCOMPARE(stat(QFile::encodeName(journal.path(name)).constData(), &st), 0);
        QVERIFY2(S_ISFIFO(st.st_mode), qPrintable(name));
    }
}

void TestRecovery::restoreOffersEveryCopy()
{
    JournalFolder journal;
    journal.write(Day, "saved"_ba);
    const QString earlier = leaveCopy(u"saved and unsaved"_s, FileFingerprint::ofBytes("saved"));
    TMainForm form(journal.root());
    const RecoveryStore store(QDir::currentPath());
    QList<RecoveryCheck::Offer> offers = RecoveryCheck::pending(store);
    QCOMPARE(offers.size(), 1);
    RecoveryDialog dialog(offers, store, [&](const RecoveryCheck::Offer &o) { return form.restoreRecoveryCopy(o); });
    QCOMPARE(dialog.List->topLevelItemCount(), 1);
    QCOMPARE(dialog.List->topLevelItem(0)->text(0), u"2000年11月20日"_s);
    // Told as texts, not bytes.
    QCOMPARE(dialog.List->topLevelItem(0)->text(2), u"文章が違う（コピーで 1 行増え、1 行減っている）"_s);
    QCOMPARE(LineDiff::toText(dialog.differenceOf(0)), u"- saved\n+ saved and unsaved\n"_s);

    dialog.restoreRow(0);
    // Nothing left to decide: the window goes.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    TMemoForm *entry = entryWindows(form).value(0);
    QVERIFY(entry);
    QCOMPARE(entry->Memo->text(), u"saved and unsaved"_s);
    QVERIFY(entry->Memo->modified());
    QCOMPARE(journal.read(Day), "saved"_ba); // nothing written without a save
    // The window's own copy took the old one's place.
    QVERIFY(!QFile::exists(earlier));
    QCOMPARE(copiesOnDisk().size(), 1);

    delete entry;
    QCOMPARE(journal.read(Day), "saved and unsaved"_ba);
    QVERIFY(copiesOnDisk().isEmpty());

    // Discarded: out of the offers, kept aside.
    const QString again = leaveCopy(u"thrown away"_s, FileFingerprint::ofBytes("saved and unsaved"));
    RecoveryDialog second(RecoveryCheck::pending(store), store, [](const RecoveryCheck::Offer &) { return QString(); });
    second.discardRow(0);
    // What was kept, and for how long, is left to read; nothing else to press.
    QVERIFY(second.MessageLabel->text().contains(u"%1 日間"_s.arg(RecoveryStore::KeepDiscardedDays)));
    QVERIFY(!second.RestoreButton->isEnabled());
    QVERIFY(!second.LaterButton->isEnabled());
    QVERIFY(second.CloseButton->isEnabled());
    QVERIFY(!QFile::exists(again));
    QCOMPARE(QDir(store.discardedFolder()).entryList(QDir::Files).size(), 1);
    QVERIFY(RecoveryCheck::pending(store).isEmpty());
}

void TestRecovery::restoreKeepsAFileChangedMeanwhile()
{
    JournalFolder journal;
    journal.write(Day, "written by a sync tool"_ba);
    leaveCopy(u"mine"_s, FileFingerprint::ofBytes("what I began with"));
    TMainForm form(journal.root());
    const QList<RecoveryCheck::Offer> offers = RecoveryCheck::pending(RecoveryStore(QDir::currentPath()));
    QCOMPARE(offers.size(), 1);
    QVERIFY(offers[0].diskChangedSince);
    const QString notice = form.restoreRecoveryCopy(offers[0]);
    QVERIFY(!notice.isEmpty());
    const QStringList side = QDir(journal.path(u"."_s)).entryList({u"2000年11月20日 (ディスク上の版 *).TXT"_s});
    QCOMPARE(side.size(), 1);
    QVERIFY(notice.contains(side[0]));
    QCOMPARE(journal.read(side[0]), "written by a sync tool"_ba);
    TMemoForm *entry = entryWindows(form).value(0);
    QCOMPARE(entry->Memo->text(), u"mine"_s);
    QVERIFY(entry->NoticeLabel->isVisibleTo(entry));
}

void TestRecovery::damagedIndexIsAnnouncedAtStart()
{
    JournalFolder journal;
    journal.write(u"Quillory.qix"_s, "a\r\n\tb\r\n\t\t\tc\r\n"_ba);
    {
        TMainForm form(journal.root());
        QVERIFY(form.startNotice().contains(u"Quillory-1.qix"_s));
        QCOMPARE(journal.read(u"Quillory-1.qix"_s), "a\r\n\tb\r\n\t\t\tc\r\n"_ba); // kept already
    }
    QVERIFY(!journal.exists(u"Quillory-2.qix"_s)); // kept once
    TMainForm again(journal.root());
    QVERIFY(again.startNotice().isEmpty());
}

// A journal folder nothing can be written in is said at the start, in the
// main window's bar, with the reason: before anything is typed, and
// without a box to answer.
void TestRecovery::readOnlyJournalIsAnnouncedAtStart()
{
    JournalFolder journal;
    journal.write(Day, "old"_ba);
    {
        TMainForm writable(journal.root());
        QVERIFY(writable.NoticeBar->isHidden());
    }
    auto readOnly = std::make_unique<ReadOnlyFolder>(journal.path(u"."_s));
    if (!readOnly->problem().isEmpty())
        QSKIP(qPrintable(readOnly->problem()));
    auto form = std::make_unique<TMainForm>(journal.root());
    QVERIFY(!form->NoticeBar->isHidden());
    const QString said = form->NoticeBar->MessageLabel->text();
    QVERIFY2(said.contains(QDir::toNativeSeparators(journal.root())), qPrintable(said));
    QVERIFY2(said.contains(u"読み取り専用のディスクです"_s) || said.contains(u"書き込む権限がありません"_s),
             qPrintable(said));
    QVERIFY(journal.errors.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    // The entries read as usual.
    QCOMPARE(openDay(*form)->Memo->text(), u"old"_s);
    readOnly.reset();
    form.reset();
}

void TestRecovery::templateThatChangesNothing()
{
    JournalFolder journal;
    journal.write(u"Quillory.ini"_s, "[Input]\r\n112=\r\n"_ba);
    TMainForm form(journal.root());
    TMemoForm *entry = openDay(form);
    QTest::keyClick(entry->Memo, Qt::Key_F1);
    QVERIFY(!entry->Memo->modified());
    delete entry;
    QVERIFY(!journal.exists(Day)); // an entry only opened leaves no file
}

void TestRecovery::labelsThatWouldBreakTheIndex_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("notice");
    QTest::newRow("pasted from two lines") << u"20日\n21日"_s << u"改行"_s;
    QTest::newRow("CR") << u"20日\r"_s << u"改行"_s;
    QTest::newRow("NUL") << u"20"_s + QChar(0) + u"日"_s << u"NUL"_s;
    QTest::newRow("leading tab") << u"\t20日"_s << u"タブ"_s;
    QTest::newRow("no code page 932") << u"20日 \U0001F600"_s << u"\U0001F600"_s;
}

void TestRecovery::labelsThatWouldBreakTheIndex()
{
    QFETCH(QString, label);
    QFETCH(QString, notice);
    JournalFolder journal;
    journal.write(u"Quillory.qix"_s, sj(u"2000年\r\n\t11月\r\n\t\t20日\r\n"_s));
    {
        TMainForm form(journal.root());
        TreeNodes *nodes = treeNodes(form);
        TreeNode *day = nodes->roots().front()->children.front()->children.front().get();
        QSignalSpy refused(nodes, &TreeNodes::textRefused);
        QVERIFY(!nodes->setData(nodes->indexOf(day), label, Qt::EditRole));
        QCOMPARE(day->text, sj(u"20日"_s));
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused[0][0].toString().contains(notice));
        // A tab inside the label is fine: only a leading one moves it down.
        QVERIFY(nodes->setData(nodes->indexOf(day), u"20日\t晴れ"_s, Qt::EditRole));
    }
    QCOMPARE(journal.read(u"Quillory.qix"_s), sj(u"2000年\r\n\t11月\r\n\t\t20日\t晴れ\r\n"_s));
}

QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
