#include "tests/gui/GuiHelpers.h"
#include "tests/support/JournalFolder.h"

#include "app/FMain.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "entries/core/EntryFiles.h"
#include "platform/Cp932.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// An edit as the user makes one: it marks the text modified.
void retype(MemoEdit *memo, const QString &text)
{
    memo->selectAll();
    memo->insertPlainText(text);
}

const QString Day = u"2000年11月20日.TXT"_s;
const QString InMonth = u"11月/2000年11月20日.TXT"_s;
const QString InYear = u"2000年/11月/2000年11月20日.TXT"_s;

} // namespace

class TestEntryWindow final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typeAndClose();
    void unchangedWindowWritesNothing();
    void clearedTextWritesEmptyFile();
    void openingAgainBringsWindowForward();
    void loadAndSavePlaces_data();
    void loadAndSavePlaces();
    void titleThatIsNoDate();
    void titleThatNamesNoFile_data();
    void titleThatNamesNoFile();
    void emptyTitle();
    void lineEndsOnlyChangeWithText();
    void fileThatIsNoTextSurvives();
    void hugeFileIsLeftAlone();
    void refusesCharactersTheFileCannotHold();
    void jisVariantsAreStored();
    void shutdownSavesEveryWindow();
};

void TestEntryWindow::typeAndClose()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).value(0);
    QVERIFY(entry);
    QCOMPARE(entry->Year, 2000);
    QCOMPARE(entry->Month, 11);
    QCOMPARE(entry->FileName(), Day);
    QTRY_COMPARE(QApplication::focusWidget(), entry->Memo);

    QTest::keyClicks(QApplication::focusWidget(), u"abc"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), u"d\te"_s);
    QPointer<TMemoForm> closing = entry;
    entry->close();
    QTRY_VERIFY(closing.isNull());
    QCOMPARE(journal.read(Day), "abc\r\nd\te"_ba);
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryWindow::unchangedWindowWritesNothing()
{
    JournalFolder journal;
    journal.write(InMonth, "old"_ba);
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    form.OpenDateEntry(QDate(2000, 11, 21));
    delete entryWindows(form).first();
    QPointer<TMemoForm> closing = entryWindows(form).first();
    closing->close();
    QTRY_VERIFY(closing.isNull());
    QCOMPARE(journal.read(InMonth), "old"_ba);
    QVERIFY(!journal.exists(Day));
    QVERIFY(!journal.exists(u"2000年11月21日.TXT"_s));
}

void TestEntryWindow::clearedTextWritesEmptyFile()
{
    JournalFolder journal;
    journal.write(Day, "text"_ba);
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    QTest::keyClick(entry->Memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(entry->Memo, Qt::Key_Delete);
    delete entry;
    QCOMPARE(journal.read(Day), QByteArray());
}

void TestEntryWindow::openingAgainBringsWindowForward()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *first = entryWindows(form).first();
    first->Memo->insertPlainText(u"unsaved"_s);
    journal.write(Day, "changed on disk"_ba);
    form.OpenDateEntry(QDate(2001, 1, 5));
    QCOMPARE(form.ClientArea->activeSubWindow()->windowTitle(), u"2001年1月5日"_s);
    form.OpenEntry(sj(u"2000年11月20日"_s));
    QCOMPARE(entryWindows(form).size(), 2);
    QCOMPARE(form.ClientArea->activeSubWindow(), first);
    QCOMPARE(first->Memo->text(), u"unsaved"_s);
    QVERIFY(first->Memo->modified());
    QCOMPARE(MemoForm, entryWindows(form).last());
}

void TestEntryWindow::loadAndSavePlaces_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("loadedFrom"); // empty: nothing loaded
    QTest::addColumn<QString>("savedTo");

    const QString month = u"11月"_s, year = u"2000年/11月"_s;
    QTest::newRow("nothing anywhere") << QStringList{} << QStringList{} << QString() << Day;
    QTest::newRow("month folder, no file") << QStringList{month} << QStringList{} << QString() << InMonth;
    QTest::newRow("both folders, no file") << QStringList{month, year} << QStringList{} << QString() << InYear;
    QTest::newRow("file in folder") << QStringList{} << QStringList{InMonth} << InMonth << InMonth;
    QTest::newRow("third place") << QStringList{} << QStringList{InYear} << InYear << InYear;
    QTest::newRow("first place wins") << QStringList{} << QStringList{Day, InMonth, InYear} << Day << Day;
    // Text read from the working directory goes back there even though the
    // folders exist; otherwise the next opening would show the old text.
    QTest::newRow("loaded file beats folders") << QStringList{month, year} << QStringList{Day} << Day << Day;
}

void TestEntryWindow::loadAndSavePlaces()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QString, loadedFrom);
    QFETCH(QString, savedTo);
    JournalFolder journal;
    for (const QString &f : folders)
        journal.mkdir(f);
    for (const QString &f : files)
        journal.write(f, sj(f));

    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    QCOMPARE(entry->Memo->text(), loadedFrom.isEmpty() ? QString() : loadedFrom);
    QCOMPARE(entry->FileName(), loadedFrom.isEmpty() ? Day : loadedFrom);
    QVERIFY(!entry->Memo->modified());
    retype(entry->Memo, u"new"_s);
    delete entry;

    QCOMPARE(journal.read(savedTo), "new"_ba);
    for (const QString &f : files) {
        if (f != savedTo)
            QCOMPARE(journal.read(f), sj(f));
    }
    // The next opening finds what was saved.
    form.OpenDateEntry(QDate(2000, 11, 20));
    QCOMPARE(entryWindows(form).first()->Memo->text(), u"new"_s);
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryWindow::titleThatIsNoDate()
{
    JournalFolder journal;
    journal.mkdir(u"11月"_s);
    journal.write(u"11月/2000年11月.TXT"_s, "not looked at"_ba);
    TMainForm form(journal.root());
    form.OpenEntry(sj(u"2000年11月"_s));
    TMemoForm *entry = entryWindows(form).first();
    QCOMPARE(entry->Year, 0);
    QCOMPARE(entry->Month, 0);
    QCOMPARE(entry->Memo->text(), QString());
    retype(entry->Memo, u"month note"_s);
    delete entry;
    QCOMPARE(journal.read(u"2000年11月.TXT"_s), "month note"_ba);
}

void TestEntryWindow::titleThatNamesNoFile_data()
{
    QTest::addColumn<QByteArray>("title");

    QTest::newRow("leaves the folder") << "../outside"_ba;
    QTest::newRow("sub-folder") << sj(u"11月/2000年11月20日"_s);
    QTest::newRow("backslash") << "a\\b"_ba;
    QTest::newRow("control character") << "a\x07"_ba;
}

void TestEntryWindow::titleThatNamesNoFile()
{
    QFETCH(QByteArray, title);
    JournalFolder journal;
    journal.mkdir(u"11月"_s);
    journal.write(u"11月/2000年11月20日.TXT"_s, "in folder"_ba);
    TMainForm form(journal.root());
    form.OpenEntry(title);
    TMemoForm *entry = entryWindows(form).first();
    QCOMPARE(entry->Memo->text(), QString());
    // Said at once, before anything is typed that could not be kept.
    QVERIFY(entry->isReadOnly());
    QVERIFY(entry->NoticeLabel->isVisibleTo(entry));
    QVERIFY(entry->NoticeLabel->text().contains(Cp932::decode(title)));
    QTest::keyClicks(entry->Memo, u"typed"_s);
    QCOMPARE(entry->Memo->text(), QString());
    delete entry;
    QVERIFY(journal.errors.isEmpty());
    QCOMPARE(journal.read(u"11月/2000年11月20日.TXT"_s), "in folder"_ba);
    QCOMPARE(QDir(journal.path(u"."_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"11月"_s});
    // Nor beside it.
    QCOMPARE(QDir(journal.path(u".."_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"journal"_s});
}

void TestEntryWindow::emptyTitle()
{
    JournalFolder journal;
    journal.write(u".TXT"_s, "hidden"_ba);
    TMainForm form(journal.root());
    form.OpenEntry(QByteArray());
    TMemoForm *entry = entryWindows(form).first();
    QCOMPARE(entry->Memo->text(), QString());
    QCOMPARE(entry->FileName(), QString());
    QVERIFY(entry->isReadOnly());
    QVERIFY(entry->NoticeLabel->isVisibleTo(entry));
    QTest::keyClicks(entry->Memo, u"x"_s);
    QCOMPARE(entry->Memo->text(), QString());
    delete entry;
    QCOMPARE(journal.read(u".TXT"_s), "hidden"_ba);
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryWindow::lineEndsOnlyChangeWithText()
{
    JournalFolder journal;
    journal.write(Day, "a\nb\rc\n"_ba);
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    delete entryWindows(form).first();
    QCOMPARE(journal.read(Day), "a\nb\rc\n"_ba);

    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    entry->Memo->moveCursor(QTextCursor::End);
    entry->Memo->insertPlainText(u"d"_s);
    delete entry;
    QCOMPARE(journal.read(Day), "a\r\nb\r\nc\r\nd"_ba);
}

void TestEntryWindow::fileThatIsNoTextSurvives()
{
    JournalFolder journal;
    const QByteArray bytes = "head\0\x81\xff\xed\x40 tail"_ba;
    journal.write(Day, bytes);
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    entry->Memo->moveCursor(QTextCursor::End);
    entry->Memo->insertPlainText(u"!"_s);
    delete entry;
    QCOMPARE(journal.read(Day), bytes + "!");
}

void TestEntryWindow::hugeFileIsLeftAlone()
{
    JournalFolder journal;
    {
        QFile f(journal.path(Day));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(EntryFiles::MaxEditableBytes + 1)); // sparse: costs no disk
    }
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    QVERIFY(entry->Memo->isReadOnly());
    QVERIFY(entry->Memo->placeholderText().contains(Day));
    QTest::keyClicks(entry->Memo, u"typed"_s);
    QVERIFY(!entry->Memo->modified());
    delete entry;
    QCOMPARE(QFileInfo(journal.path(Day)).size(), EntryFiles::MaxEditableBytes + 1);
    QVERIFY(journal.errors.isEmpty());
}

void TestEntryWindow::refusesCharactersTheFileCannotHold()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    MemoEdit *memo = entry->Memo;

    QTest::keyClicks(memo, u"ok"_s);
    QKeyEvent hangul(QEvent::KeyPress, 0, Qt::NoModifier, u"한"_s);
    QApplication::sendEvent(memo, &hangul);
    QCOMPARE(memo->text(), u"ok"_s);
    QVERIFY(memo->lastRefusal().contains(u"한"_s));

    QApplication::clipboard()->setText(u"絵文字\U0001F600"_s);
    memo->paste();
    QCOMPARE(memo->text(), u"ok"_s);
    QVERIFY(memo->lastRefusal().contains(u"\U0001F600"_s));

    QInputMethodEvent commit;
    commit.setCommitString(u"é"_s);
    QApplication::sendEvent(memo, &commit);
    QCOMPARE(memo->text(), u"ok"_s);

    QApplication::clipboard()->setText(u"日記"_s);
    memo->paste();
    QCOMPARE(memo->text(), u"ok日記"_s);
    delete entry;
    QCOMPARE(journal.read(Day), sj(u"ok日記"_s));
}

void TestEntryWindow::jisVariantsAreStored()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    QInputMethodEvent commit;
    commit.setCommitString(u"1\u301C2\u2212"_s);
    QApplication::sendEvent(entry->Memo, &commit);
    delete entry;
    QCOMPARE(journal.read(Day), "1\x81\x60"
                                "2\x81\x7c"_ba);
}

void TestEntryWindow::shutdownSavesEveryWindow()
{
    JournalFolder journal;
    {
        TMainForm form(journal.root());
        form.OpenDateEntry(QDate(2000, 11, 20));
        form.OpenEntry("bad/title"_ba);
        form.OpenDateEntry(QDate(2000, 11, 21));
        for (TMemoForm *entry : entryWindows(form)) {
            if (!entry->isReadOnly())
                retype(entry->Memo, u"text of "_s + entry->windowTitle());
        }
    }
    QCOMPARE(journal.read(Day), sj(u"text of 2000年11月20日"_s));
    QCOMPARE(journal.read(u"2000年11月21日.TXT"_s), sj(u"text of 2000年11月21日"_s));
    QVERIFY(journal.errors.isEmpty()); // the window that names no file took no text
    QVERIFY(journal.exists(u"Quillory.ini"_s));
}

QTEST_MAIN(TestEntryWindow)
#include "tst_entrywindow.moc"
