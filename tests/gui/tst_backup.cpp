#include "tests/gui/GuiHelpers.h"
#include "tests/gui/ModalAnswer.h"
#include "tests/support/JournalFolder.h"

#include "app/FMain.h"
#include "app/MessageBar.h"
#include "app/backup/ArchiverSession.h"
#include "archive/LhaHeader.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "platform/Cp932.h"
#include "tests/support/ArchiverNames.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <functional>

#include <unistd.h>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// Member paths (decoded) and their original sizes, read with our own header
// reader; the readers' verdicts are the archive tests' business.
QMap<QString, quint32> members(const QByteArray &archive)
{
    QMap<QString, quint32> out;
    qint64 offset = 0;
    while (offset < archive.size() && archive[offset] != '\0') {
        LhaHeader::Problem problem = LhaHeader::Problem::None;
        const auto member = LhaHeader::read(archive, offset, &problem);
        if (!member)
            return {{u"<unreadable>"_s, 0}};
        out.insert(Cp932::decode(member->path), member->originalSize);
        offset += member->totalSize;
    }
    return out;
}

// Calls `act` with the first window of type W that shows while the event
// loop runs (the backup runs its own), checking every few milliseconds.
template<typename W>
void whenShown(const std::function<void(W *)> &act)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<W *>(widget); window && window->isVisible()) {
                poll->stop();
                poll->deleteLater();
                act(window);
                return;
            }
        }
    });
    poll->start();
}

// Holds the archiver's thread at one report until the window's side lets
// it go on.
class Gate final
{
public:
    bool wait()
    {
        while (!m_open)
            QThread::msleep(2);
        return true;
    }
    void open() { m_open = true; }

private:
    std::atomic<bool> m_open{false};
};

} // namespace

class TestBackup final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void packsTheJournalFiles();
    void takesEntriesAsLastSaved();
    void failureIsShownAndOldArchiveKept();
    void linkAtTheArchiveNameIsTold();
    void progressWindowCountsMembers();
    void stopWorksDuringTheScan();
    void windowsTakeNoInputMeanwhile();
    void leftOutIsShownAtTheEnd();
    void wideFolderIsAskedFirst_data();
    void wideFolderIsAskedFirst();
    void theEndIsSaidWithoutABox();
};

void TestBackup::packsTheJournalFiles()
{
    JournalFolder journal;
    journal.write(u"Quillory.qix"_s, sj(u"2000年\r\n"_s));
    journal.write(u"2000年11月20日.TXT"_s, "root"_ba);
    journal.write(u"11月/2000年11月21日.TXT"_s, "month"_ba);
    journal.write(u"2000年/11月/2000年11月22日.TXT"_s, "year and month"_ba);
    journal.write(u"memo.txt"_s, "lower case"_ba);
    journal.write(u"notes.md"_s, "not taken"_ba);
    journal.write(u"Quillory.lzh.bak"_s, "not taken"_ba);
    TMainForm form(journal.root());
    QCOMPARE(form.BackUpFileMenuItem->text(), u"バックアップ(&B)"_s);
    form.BackUpFileMenuItem->trigger();

    const QMap<QString, quint32> expected{
        {u"Quillory.qix"_s, 8},
        {u"2000年11月20日.TXT"_s, 4},
        {u"11月/2000年11月21日.TXT"_s, 5},
        {u"2000年/11月/2000年11月22日.TXT"_s, 14},
        {u"memo.txt"_s, 10},
    };
    QCOMPARE(members(journal.read(u"Quillory.lzh"_s)), expected);
    QVERIFY(journal.errors.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

// Every backup that ends is said in the main window's bar, which nobody
// has to answer: what was packed and what was taken over unchanged, or
// that nothing had changed.
void TestBackup::theEndIsSaidWithoutABox()
{
    JournalFolder journal;
    TMainForm form(journal.root());
    const auto backUp = [&] {
        form.BackUpFileMenuItemClick();
        if (QApplication::activeModalWidget())
            return u"(a box to answer)"_s;
        return form.NoticeBar->isHidden() ? u"(nothing said)"_s : form.NoticeBar->MessageLabel->text();
    };
    QCOMPARE(backUp(), u"バックアップするファイルがありませんでした。"_s);

    journal.write(u"2000年11月20日.TXT"_s, "one"_ba);
    journal.write(u"11月/2000年11月21日.TXT"_s, "two"_ba);
    QCOMPARE(backUp(), u"バックアップしました。Quillory.lzh に 2 件（新しく入れたもの 2 件）。"_s);
    QCOMPARE(backUp(), u"バックアップする変更はありませんでした。Quillory.lzh の 2 件は前回のままです。"_s);

    journal.write(u"2000年11月20日.TXT"_s, "one, later"_ba);
    journal.write(u"2000年11月22日.TXT"_s, "three"_ba);
    QCOMPARE(backUp(), u"バックアップしました。Quillory.lzh に 3 件（新しく入れたもの 1 件、入れ直したもの 1 件、"
                       u"変わっていないため引き継いだもの 1 件）。"_s);
    QVERIFY(QFile::remove(journal.path(u"11月/2000年11月21日.TXT"_s)));
    journal.write(u"2000年11月22日.TXT"_s, "three, later"_ba);
    QCOMPARE(backUp(), u"バックアップしました。Quillory.lzh に 3 件（入れ直したもの 1 件、"
                       u"変わっていないため引き継いだもの 1 件）。もうないファイルの 1 件も書庫に残っています。"_s);
    QVERIFY(journal.errors.isEmpty());
    form.NoticeBar->CloseButton->click();
    QVERIFY(form.NoticeBar->isHidden());
}

void TestBackup::takesEntriesAsLastSaved()
{
    JournalFolder journal;
    journal.write(u"2000年11月20日.TXT"_s, "saved"_ba);
    TMainForm form(journal.root());
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(form).first();
    entry->Memo->insertPlainText(u"unsaved "_s);
    form.BackUpFileMenuItemClick();
    QCOMPARE(members(journal.read(u"Quillory.lzh"_s)).value(u"2000年11月20日.TXT"_s), 5u);
    QCOMPARE(entryWindows(form).size(), 1);
    QVERIFY(entry->Memo->modified());
    QCOMPARE(journal.read(u"2000年11月20日.TXT"_s), "saved"_ba);
}

void TestBackup::failureIsShownAndOldArchiveKept()
{
    JournalFolder journal;
    journal.write(u"2000年11月20日.TXT"_s, "entry"_ba);
    journal.write(u"Quillory.lzh"_s, "an old archive"_ba);
    QFile::setPermissions(journal.path(u"Quillory.lzh"_s), QFileDevice::ReadOwner);
    TMainForm form(journal.root());

    QString caption, text;
    ModalAnswer answer(ModalAnswer::ofType<QMessageBox>(), [&](QWidget *dialog) {
        auto *box = static_cast<QMessageBox *>(dialog);
        caption = box->windowTitle();
        text = box->text();
        box->accept();
    });
    form.BackUpFileMenuItemClick();
    QVERIFY2(answer.wait(), qPrintable(answer.failure()));
    QCOMPARE(caption, ArchiverSession::caption());
    QVERIFY2(text.contains(u"Quillory.lzh"_s), qPrintable(text));
    QCOMPARE(journal.read(u"Quillory.lzh"_s), "an old archive"_ba);
    QVERIFY(journal.errors.isEmpty()); // the archiver's own window, not the error box
}

// The backup that put its archive in place of a link says so in its own
// window, and leaves where the link pointed as it was.
void TestBackup::linkAtTheArchiveNameIsTold()
{
    JournalFolder journal;
    journal.write(u"2000年11月20日.TXT"_s, "entry"_ba);
    journal.write(u"../elsewhere.lzh"_s, "an archive elsewhere"_ba);
    QCOMPARE(::symlink("../elsewhere.lzh", QFile::encodeName(journal.path(u"Quillory.lzh"_s)).constData()), 0);
    TMainForm form(journal.root());

    QString caption, text;
    ModalAnswer answer(ModalAnswer::ofType<QMessageBox>(), [&](QWidget *dialog) {
        auto *box = static_cast<QMessageBox *>(dialog);
        caption = box->windowTitle();
        text = box->text();
        box->accept();
    });
    form.BackUpFileMenuItemClick();
    QVERIFY2(answer.wait(), qPrintable(answer.failure()));
    QCOMPARE(caption, ArchiverSession::caption());
    QCOMPARE(text,
             u"Quillory.lzh はシンボリックリンクでした。リンク先には書き込まず、リンクをファイルに置き換えました"_s);
    QVERIFY(!QFileInfo(journal.path(u"Quillory.lzh"_s)).isSymLink());
    QCOMPARE(members(journal.read(u"Quillory.lzh"_s)).keys(), QStringList{u"2000年11月20日.TXT"_s});
    QCOMPARE(journal.read(u"../elsewhere.lzh"_s), "an archive elsewhere"_ba);
    QVERIFY(journal.errors.isEmpty());
}

// The archiver runs on a thread of its own while the window shows how
// many members are done of all; held at the start of the packing, the
// window says so.
void TestBackup::progressWindowCountsMembers()
{
    JournalFolder journal;
    for (int day = 1; day <= 5; ++day)
        journal.write(u"2000年11月%1日.TXT"_s.arg(day), "entry"_ba);
    Gate gate;
    QString label;
    whenShown<QProgressDialog>([&](QProgressDialog *dialog) {
        QTRY_VERIFY(dialog->labelText().startsWith(u"バックアップしています… 0 / 5 件"_s));
        label = dialog->labelText();
        gate.open();
    });
    const std::optional<Archiver::Result> result = ArchiverSession::run(
        nullptr, journal.root(), u"a -rx Quillory.lzh *.txt"_s, [&](const Archiver::Progress &progress) {
            return progress.stage != Archiver::Progress::Stage::Packing || progress.membersDone > 0 || gate.wait();
        });
    QVERIFY(!label.isEmpty());
    QVERIFY(result);
    QCOMPARE(result->status, Archiver::Result::Status::Done);
    QCOMPARE(result->added.size(), 5);
    QCOMPARE(members(journal.read(u"Quillory.lzh"_s)).size(), 5);
    QVERIFY(!QApplication::activeModalWidget());
}

// The window shows while the folders are still being scanned, and its
// stop button stops the backup there: no archive is written.
void TestBackup::stopWorksDuringTheScan()
{
    JournalFolder journal;
    journal.write(u"2000年11月20日.TXT"_s, "entry"_ba);
    Gate gate;
    QString label;
    whenShown<QProgressDialog>([&](QProgressDialog *dialog) {
        label = dialog->labelText();
        const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), u"中止"_s);
        buttons.first()->click();
        gate.open();
    });
    const std::optional<Archiver::Result> result = ArchiverSession::run(
        nullptr, journal.root(), u"a -rx Quillory.lzh *.txt"_s, [&](const Archiver::Progress &progress) {
            return progress.stage != Archiver::Progress::Stage::Scanning || gate.wait();
        });
    QVERIFY2(label.startsWith(u"バックアップするファイルを探しています"_s), qPrintable(label));
    QVERIFY(result);
    QCOMPARE(result->status, Archiver::Result::Status::Cancelled);
    QVERIFY(!journal.exists(u"Quillory.lzh"_s));
    QCOMPARE(QDir(journal.path(u"."_s)).entryList(QDir::Files), QStringList{u"2000年11月20日.TXT"_s});
}

// While the archiver runs and before its window shows, what is typed into
// the main window is dropped, as it is once the modal window shows; a
// close (the system's request to end) still closes it.
void TestBackup::windowsTakeNoInputMeanwhile()
{
    JournalFolder journal;
    journal.write(u"2000年11月20日.TXT"_s, "entry"_ba);
    TMainForm form(journal.root());
    form.show();
    const QString size = form.FontSizeEdit->text();
    Gate gate;
    bool closed = false;
    QTimer::singleShot(0, &form, [&] {
        QTest::keyClicks(form.FontSizeEdit, u"9"_s);
        QCOMPARE(form.FontSizeEdit->text(), size);
        closed = form.close();
        gate.open();
    });
    const std::optional<Archiver::Result> result = ArchiverSession::run(
        &form, journal.root(), u"a -rx Quillory.lzh *.TXT"_s, [&](const Archiver::Progress &) { return gate.wait(); });
    QVERIFY(result);
    QVERIFY(closed);
    QVERIFY(!form.isVisible());
}

// A link and a dot-folder are not taken, and the person is told which and
// why once the backup is done.
void TestBackup::leftOutIsShownAtTheEnd()
{
    JournalFolder journal;
    journal.write(u"2000年11月20日.TXT"_s, "entry"_ba);
    journal.write(u".stversions/2000年11月20日.TXT"_s, "an old version"_ba);
    QVERIFY(QFile::link(journal.path(u"2000年11月20日.TXT"_s), journal.path(u"notes.txt"_s)));
    TMainForm form(journal.root());

    QString caption, text;
    ModalAnswer answer(ModalAnswer::ofType<QMessageBox>(), [&](QWidget *dialog) {
        auto *box = static_cast<QMessageBox *>(dialog);
        caption = box->windowTitle();
        text = box->text();
        box->accept();
    });
    form.BackUpFileMenuItemClick();
    QVERIFY2(answer.wait(), qPrintable(answer.failure()));
    QCOMPARE(caption, ArchiverSession::caption());
    QVERIFY2(text.contains(u"次の 2 件は書庫に入れていません"_s), qPrintable(text));
    QVERIFY2(text.contains(u"notes.txt（シンボリックリンクはたどりません）"_s), qPrintable(text));
    QVERIFY2(text.contains(u".stversions（名前が「.」で始まるフォルダーは探しません）"_s), qPrintable(text));
    QCOMPARE(members(journal.read(u"Quillory.lzh"_s)), (QMap<QString, quint32>{{u"2000年11月20日.TXT"_s, 5}}));
    QVERIFY(journal.errors.isEmpty());
}

// The journal folder is the home folder: before anything is packed, the
// person is told so and what the backup would walk, and goes on or stops.
void TestBackup::wideFolderIsAskedFirst_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("go on") << true;
    QTest::newRow("stop") << false;
}
void TestBackup::wideFolderIsAskedFirst()
{
    QFETCH(bool, goOn);
    JournalFolder journal;
    journal.write(u"2000年11月20日.TXT"_s, "entry"_ba);
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(journal.root()));
    TMainForm form(journal.root());

    QString text;
    ModalAnswer answer(ModalAnswer::ofType<QMessageBox>(), [&](QWidget *dialog) {
        auto *box = static_cast<QMessageBox *>(dialog);
        text = box->text();
        box->button(goOn ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    form.BackUpFileMenuItemClick();
    qputenv("HOME", home);
    QVERIFY2(answer.wait(), qPrintable(answer.failure()));
    QVERIFY2(text.contains(u"ホームフォルダー"_s), qPrintable(text));
    QVERIFY2(text.contains(u"*.txt"_s), qPrintable(text));
    QCOMPARE(QFile::exists(journal.path(u"Quillory.lzh"_s)), goOn);
    QVERIFY(journal.errors.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
