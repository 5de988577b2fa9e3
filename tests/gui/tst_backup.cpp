#include "GuiHelpers.h"
#include "JournalFolder.h"
#include "ModalAnswer.h"

#include "ArchiverSession.h"
#include "Cp932.h"
#include "FMain.h"
#include "FMemo.h"
#include "LhaHeader.h"
#include "MemoEdit.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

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

} // namespace

class TestBackup final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void packsTheJournalFiles();
    void takesEntriesAsLastSaved();
    void failureIsShownAndOldArchiveKept();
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
    TMainForm form;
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

void TestBackup::takesEntriesAsLastSaved()
{
    JournalFolder journal;
    journal.write(u"2000年11月20日.TXT"_s, "saved"_ba);
    TMainForm form;
    form.OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = form.entryWindows().first();
    entry->Memo->insertPlainText(u"unsaved "_s);
    form.BackUpFileMenuItemClick();
    QCOMPARE(members(journal.read(u"Quillory.lzh"_s)).value(u"2000年11月20日.TXT"_s), 5u);
    QCOMPARE(form.entryWindows().size(), 1);
    QVERIFY(entry->Memo->modified());
    QCOMPARE(journal.read(u"2000年11月20日.TXT"_s), "saved"_ba);
}

void TestBackup::failureIsShownAndOldArchiveKept()
{
    JournalFolder journal;
    journal.write(u"2000年11月20日.TXT"_s, "entry"_ba);
    journal.write(u"Quillory.lzh"_s, "an old archive"_ba);
    QFile::setPermissions(journal.path(u"Quillory.lzh"_s), QFileDevice::ReadOwner);
    TMainForm form;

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

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
