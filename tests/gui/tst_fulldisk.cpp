// Every writer of the program on a disk that takes fewer bytes than the new
// file needs: the old file stays byte for byte, nothing is left beside it,
// and the failure is reported in the words the user sees for that file.
// The full disk is a file size limit in a forked child (FileSizeLimit).

#include "tests/gui/GuiHelpers.h"
#include "tests/support/JournalFolder.h"

#include "app/FMain.h"
#include "app/core/TreeNodes.h"
#include "archive/Archiver.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Cp932.h"
#include "platform/FileMessages.h"
#include "platform/IniFile.h"
#include "tests/support/ArchiverNames.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SeededRandom.h"

#include <QDir>
#include <QDirIterator>
#include <QMdiArea>
#include <QPointer>
#include <QTest>

#include <sys/resource.h>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

enum class Writer { Atomic, Settings, Index, Entry, Archive };

// What the child reports through its exit status.
enum Outcome { Refused = 0, Written = 1, WrongMessage = 2 };

char *toString(Outcome outcome)
{
    return enumName(outcome, {{Refused, "Refused"}, {Written, "Written"}, {WrongMessage, "WrongMessage"}});
}

constexpr qint64 NoLimit = qint64(RLIM_INFINITY);

const QString Day = u"2000年11月20日.TXT"_s;

QStringList listing(const JournalFolder &journal)
{
    QStringList names;
    QDirIterator it(journal.path(u"."_s), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(journal.path(u"."_s)).relativeFilePath(it.next()));
    names.sort();
    return names;
}

// Printable text of `size` bytes.
QByteArray noise(qsizetype size)
{
    return SeededRandom(quint32(size)).printable(size);
}

// Bytes that do not pack at all: an archive of them is larger than they are.
QByteArray incompressible(qsizetype size)
{
    return SeededRandom(quint32(size)).bytes(size);
}

// A tree whose index file takes at least `size` bytes.
void growTree(TreeNodes &nodes, qsizetype size)
{
    qsizetype bytes = 0;
    auto add = [&](TreeNode *parent, int level, const QString &label) {
        const QByteArray text = sj(label);
        bytes += level + text.size() + 2; // tabs, label, CR LF
        return nodes.add(parent, text);
    };
    for (int year = 1900; bytes < size; ++year) {
        TreeNode *y = add(nullptr, 0, u"%1年"_s.arg(year));
        for (int month = 1; month <= 12 && bytes < size; ++month) {
            TreeNode *m = add(y, 1, u"%1月"_s.arg(month));
            for (int day = 1; day <= 28 && bytes < size; ++day)
                add(m, 2, u"%1日"_s.arg(day));
        }
    }
}

Outcome expectAppError(const std::function<void()> &step, const QString &message)
{
    try {
        step();
    } catch (const AppError &e) {
        return e.message() == message ? Refused : WrongMessage;
    }
    return Written;
}

} // namespace

class TestFullDisk final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyWriterKeepsTheOldFile_data();
    void everyWriterKeepsTheOldFile();
    void shutdownOnAFullDisk();
};

void TestFullDisk::everyWriterKeepsTheOldFile_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<int>("size"); // of the new file, about
    QTest::addColumn<qint64>("limit"); // bytes the disk takes

    const std::pair<const char *, Writer> writers[] = {
        {"atomic file", Writer::Atomic}, {"settings", Writer::Settings},      {"index", Writer::Index},
        {"entry window", Writer::Entry}, {"backup archive", Writer::Archive},
    };
    // Qt's write buffer holds 16 KiB: below it, straddling it, above it.
    const struct
    {
        const char *name;
        int size;
        qint64 limit;
    } sizes[] = {
        {"56 bytes, nothing fits", 56, 0},
        {"2000 bytes, half fits", 2000, 1000},
        {"9000 bytes, one page fits", 9000, 4096},
        {"40000 bytes, a buffer fits", 40000, 16384},
        {"40000 bytes, one byte short", 40000, 39999},
        {"9000 bytes, room enough", 9000, NoLimit},
    };
    for (const auto &[writerName, writer] : writers) {
        for (const auto &row : sizes)
            QTest::addRow("%s, %s", writerName, row.name) << writer << row.size << row.limit;
    }
    // The archive hands its bytes to the disk every 4 MiB as it grows: the
    // disk fills before the first time, and after it.
    constexpr qint64 MiB = qint64(1) << 20;
    QTest::addRow("backup archive, 6 MB, full before it is handed on")
        << Writer::Archive << int(6 * MiB) << 4 * MiB - 1;
    QTest::addRow("backup archive, 6 MB, full after it was handed on")
        << Writer::Archive << int(6 * MiB) << 4 * MiB + 300'000;
}

void TestFullDisk::everyWriterKeepsTheOldFile()
{
    QFETCH(Writer, writer);
    QFETCH(int, size);
    QFETCH(qint64, limit);

    JournalFolder journal;
    const QByteArray newBytes = noise(size);
    QString target; // the file that must survive
    std::function<int()> step;

    // Objects the step works on are made here, in the parent, so that the
    // child only writes.
    std::unique_ptr<TreeNodes> nodes;
    std::unique_ptr<QMdiArea> area;
    QPointer<TMemoForm> entry;

    switch (writer) {
    case Writer::Atomic:
        target = journal.path(u"file.bin"_s);
        journal.write(u"file.bin"_s, "old bytes");
        step = [&] { return AtomicFile::write(target, newBytes) ? Written : Refused; };
        break;
    case Writer::Settings: {
        target = journal.path(u"Quillory.ini"_s);
        journal.write(u"Quillory.ini"_s, "[Input]\r\n112=" + newBytes + "\r\n[Memo]\r\nFontSize=10\r\n");
        const QString message = u"%1 に書き込めません"_s.arg(QDir::toNativeSeparators(target));
        step = [&, message] {
            return expectAppError([] { IniFile(IniFile::settingsPath()).writeInteger("Memo", "FontSize", 12); },
                                  message);
        };
        break;
    }
    case Writer::Index:
        target = journal.path(u"Quillory.qix"_s);
        journal.write(u"Quillory.qix"_s, sj(u"1999年\r\n"_s));
        nodes = std::make_unique<TreeNodes>();
        growTree(*nodes, size);
        step = [&] {
            return expectAppError([&] { nodes->saveToFile(u"Quillory.qix"_s); },
                                  FileMessages::cannotCreate(u"Quillory.qix"_s));
        };
        break;
    case Writer::Entry:
        target = journal.path(Day);
        journal.write(Day, "old entry");
        area = std::make_unique<QMdiArea>();
        entry = TMemoForm::create(area.get(), journal.root(), sj(u"2000年11月20日"_s));
        QCOMPARE(entry->Memo->text(), u"old entry"_s);
        entry->Memo->selectAll();
        entry->Memo->insertPlainText(QString::fromLatin1(newBytes));
        step = [&] {
            delete entry.data();
            if (journal.errors.isEmpty())
                return Written;
            return journal.errors == QStringList{ErrorBox::textFor(FileMessages::cannotCreate(Day))} ? Refused
                                                                                                     : WrongMessage;
        };
        break;
    case Writer::Archive: {
        target = journal.path(u"Quillory.lzh"_s);
        journal.write(u"old.txt"_s, "kept in the old archive");
        Archiver archiver(journal.path(u"."_s), [](QStringView name) { return Cp932::encode(name); });
        QCOMPARE(archiver.run(u"a Quillory.lzh *.txt"_s).status, Archiver::Result::Status::Done);
        journal.write(u"new.txt"_s, incompressible(size));
        const QString message = u"書庫 Quillory.lzh を書き込めません: ディスクの空き容量が足りません"_s;
        step = [&, message] {
            Archiver again(journal.path(u"."_s), [](QStringView name) { return Cp932::encode(name); });
            return expectAppError([&] { again.run(u"a Quillory.lzh *.txt"_s); }, message);
        };
        break;
    }
    }

    const QByteArray oldBytes = journal.read(QDir(journal.path(u"."_s)).relativeFilePath(target));
    const QStringList before = listing(journal);

    const std::optional<int> outcome = runWithFileSizeLimit(limit, step);
    QVERIFY2(outcome.has_value(), "the child crashed or hung");

    const QByteArray after = journal.read(QDir(journal.path(u"."_s)).relativeFilePath(target));
    QCOMPARE(listing(journal), before);
    if (limit == NoLimit) {
        QCOMPARE(Outcome(*outcome), Written);
        QVERIFY(after != oldBytes);
        QVERIFY(after.size() >= newBytes.size() / 2);
    } else {
        QCOMPARE(Outcome(*outcome), Refused);
        QCOMPARE(after, oldBytes);
    }
}

// The whole shutdown on a disk with no room at all: every file it writes
// fails, each failure is shown, and every file keeps its bytes. The
// recovery copies are on the same disk here, so they fail too.
void TestFullDisk::shutdownOnAFullDisk()
{
    JournalFolder journal;
    const QByteArray index = sj(u"2000年\r\n\t11月\r\n\t\t20日\r\n"_s);
    const QByteArray settings = "[Input]\r\n112=template\r\n[Application]\r\nLastday=2000/11/20\r\n";
    journal.write(u"Quillory.qix"_s, index);
    journal.write(u"Quillory.ini"_s, settings);
    journal.write(Day, "old entry");

    auto form = std::make_unique<TMainForm>(journal.root());
    form->OpenDateEntry(QDate(2000, 11, 20));
    TMemoForm *entry = entryWindows(*form).value(0);
    QVERIFY(entry);
    entry->Memo->selectAll();
    entry->Memo->insertPlainText(u"new text"_s);
    const QStringList before = listing(journal);

    const std::optional<int> outcome = runWithFileSizeLimit(0, [&] {
        form.reset();
        const QString settingsFailure =
            ErrorBox::textFor(u"%1 に書き込めません"_s.arg(QDir::toNativeSeparators(IniFile::settingsPath())));
        // Shown together once every step has run, in one box.
        const QStringList expected{ErrorBox::textFor(FileMessages::cannotCreate(u"Quillory.qix"_s)),
                                   ErrorBox::textFor(FileMessages::cannotCreate(Day)), settingsFailure};
        return journal.errors == QStringList{expected.join(u"\n\n"_s)} ? Refused : WrongMessage;
    });
    QVERIFY2(outcome.has_value(), "the child crashed or hung");
    QCOMPARE(Outcome(*outcome), Refused);
    QCOMPARE(listing(journal), before);
    QCOMPARE(journal.read(u"Quillory.qix"_s), index);
    QCOMPARE(journal.read(u"Quillory.ini"_s), settings);
    QCOMPARE(journal.read(Day), "old entry"_ba);
}

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
