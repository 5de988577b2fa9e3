// Repeat backups: which members of the old archive are copied and which
// files are packed again, and that the archive always comes out as a fresh
// "a" of the same files makes it, whichever way each member was made.

#include "archive/LhaHeader.h"
#include "archive/LhaMemberWalker.h"
#include "archive/MemberPacker.h"
#include "platform/AppError.h"
#include "tests/support/ChildRun.h"
#include "tests/support/Cp932Name.h"
#include "tests/support/ReaderCheck.h"
#include "tests/support/SeededRandom.h"
#include "tests/unit/archive/ArchiverRun.h"
#include "tests/unit/archive/BackupJournal.h"
#include "tests/unit/archive/TestData.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillory;

namespace {

const QString Command = QStringLiteral("a -rx Quillory.lzh *.txt");
constexpr qint64 Mtime = 974721600; // 2000-11-20 12:00:00 UTC

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool setMtime(const QString &path, qint64 seconds)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
           && file.setFileTime(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), QFileDevice::FileModificationTime);
}

struct Member
{
    LhaMember header;
    QByteArray data; // packed
};

QMap<QByteArray, Member> membersOf(const QString &archivePath)
{
    const QByteArray archive = readFile(archivePath);
    QMap<QByteArray, Member> members;
    LhaMemberWalker walker(archive);
    while (const std::optional<LhaMember> member = walker.next()) {
        const qint64 dataAt = member->offset + member->totalSize - member->packedSize;
        members.insert(member->path, {*member, archive.mid(dataAt, member->packedSize)});
    }
    return members;
}

// A folder of entries, each with a known time: the first backup of every
// test, and what was changed after it.
class Shelf final
{
public:
    explicit Shelf(const QMap<QString, QByteArray> &files)
        : files(files)
    {
        for (auto it = files.begin(); it != files.end(); ++it)
            put(it.key(), it.value());
    }

    QString path(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }
    QString archive() const { return path(BackupJournal::ArchiveName); }

    void put(const QString &relative, const QByteArray &data, qint64 mtime = Mtime)
    {
        QVERIFY(BackupJournal::writeFile(m_dir.path(), relative, data));
        QVERIFY(setMtime(path(relative), mtime));
        files[relative] = data;
    }

    ArchiverRun backUp(int threads = 0, const Archiver::ProgressCallback &progress = {}) const
    {
        Archiver archiver(m_dir.path(), &Cp932Name::encode);
        archiver.setThreads(threads);
        archiver.setProgressCallback(progress);
        try {
            return {archiver.run(Command), {}};
        } catch (const AppError &failure) {
            return {std::nullopt, failure.message()};
        }
    }

    // What the archive holds must be the files (and the old members kept).
    QString verify(const QList<ReaderCheck::File> &alsoKept = {}) const
    {
        QList<ReaderCheck::File> expected = alsoKept;
        for (auto it = files.begin(); it != files.end(); ++it)
            expected.append({it.key(), it.value()});
        return ReaderCheck::verify(archive(), expected);
    }

    QMap<QString, QByteArray> files;

private:
    QTemporaryDir m_dir;
};

QByteArray large(quint32 seed)
{
    return TestData::prose(MemberPacker::InMemoryLimit + 100000, seed);
}

// What happens to the file between two backups; Stored: nothing, but its
// bytes do not pack, so its member holds them as they are.
enum class Change { None, SameSizeAndTime, Time, Permissions, Renamed, Damaged, Stored };

// Which list of the second backup's result names the file.
enum class Becomes { Reused, Replaced, Added };

} // namespace

class TestArchiverReuse final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rule, case by case, for files held whole in memory and for
    // files large enough to be streamed.
    void reuseRule_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("isLarge");
        QTest::addColumn<Becomes>("becomes");
        for (const bool isLarge : {false, true}) {
            const char *size = isLarge ? "large" : "small";
            QTest::addRow("%s, unchanged", size) << Change::None << isLarge << Becomes::Reused;
            QTest::addRow("%s, stored, unchanged", size) << Change::Stored << isLarge << Becomes::Reused;
            QTest::addRow("%s, changed, same size and time", size)
                << Change::SameSizeAndTime << isLarge << Becomes::Replaced;
            QTest::addRow("%s, time changed, same bytes", size) << Change::Time << isLarge << Becomes::Replaced;
            QTest::addRow("%s, permissions changed", size) << Change::Permissions << isLarge << Becomes::Reused;
            QTest::addRow("%s, renamed", size) << Change::Renamed << isLarge << Becomes::Added;
            QTest::addRow("%s, old member damaged", size) << Change::Damaged << isLarge << Becomes::Replaced;
        }
    }
    void reuseRule()
    {
        QFETCH(Change, change);
        QFETCH(bool, isLarge);
        QFETCH(Becomes, becomes);
        const QString target = QStringLiteral(u"2000年11月20日.txt");
        QByteArray content = isLarge ? large(1) : TestData::prose(3000, 1);
        if (change == Change::Stored)
            content = TestData::random(content.size(), 2); // does not pack
        Shelf shelf({{QStringLiteral(u"2000年11月19日.txt"), TestData::prose(2000, 3)},
                     {target, content},
                     {QStringLiteral(u"2000年11月21日.txt"), TestData::prose(2500, 4)}});
        QVERIFY(shelf.backUp().done());
        const QMap<QByteArray, Member> before = membersOf(shelf.archive());
        const Member old = before.value(Cp932Name::storedPath(target));
        QCOMPARE(old.header.method, QByteArray(change == Change::Stored ? "-lh0-" : "-lh5-"));

        QString renamed;
        QList<ReaderCheck::File> kept;
        switch (change) {
        case Change::SameSizeAndTime: {
            QByteArray edited = content;
            edited[edited.size() / 2] = edited[edited.size() / 2] == 'x' ? 'y' : 'x';
            shelf.put(target, edited);
            break;
        }
        case Change::Time:
            QVERIFY(setMtime(shelf.path(target), Mtime + 60));
            break;
        case Change::Permissions:
            QVERIFY(QFile::setPermissions(shelf.path(target), QFile::ReadOwner | QFile::WriteOwner));
            break;
        case Change::Renamed:
            renamed = QStringLiteral(u"2000年11月20日 旅行.txt");
            QVERIFY(QFile::rename(shelf.path(target), shelf.path(renamed)));
            shelf.files.remove(target);
            shelf.files.insert(renamed, content);
            kept.append({target, content});
            break;
        case Change::Damaged: {
            // a byte of its data flipped; the headers still read
            QByteArray archive = readFile(shelf.archive());
            const qint64 at = old.header.offset + old.header.totalSize - old.header.packedSize / 2;
            archive[at] = char(archive[at] ^ 0x20);
            QVERIFY(BackupJournal::writeFile(QFileInfo(shelf.archive()).path(), BackupJournal::ArchiveName, archive));
            break;
        }
        case Change::None:
        case Change::Stored:
            break;
        default:
            QFAIL("a change this test does not know");
        }

        const ArchiverRun run = shelf.backUp();
        QVERIFY2(run.done(), qPrintable(run.failure));
        const QString file = renamed.isEmpty() ? target : renamed;
        const QStringList &list = becomes == Becomes::Reused     ? run.result->reused
                                  : becomes == Becomes::Replaced ? run.result->replaced
                                                                 : run.result->added;
        QVERIFY2(list.contains(file),
                 qPrintable(QStringLiteral("reused %1; replaced %2; added %3")
                                .arg(run.result->reused.join(u','), run.result->replaced.join(u','),
                                     run.result->added.join(u','))));
        QCOMPARE(run.result->kept, int(kept.size()));
        // the entries nobody touched are always copied
        QCOMPARE(run.result->reused.size(), becomes == Becomes::Reused ? 3 : 2);

        const QMap<QByteArray, Member> after = membersOf(shelf.archive());
        const Member now = after.value(Cp932Name::storedPath(file));
        if (becomes == Becomes::Reused) {
            QCOMPARE(now.data, old.data);
            QCOMPARE(now.header.method, old.header.method);
        }
        // the header always tells what the file is now
        QCOMPARE(now.header.mtime, quint32(QFileInfo(shelf.path(file)).lastModified().toSecsSinceEpoch()));
        QCOMPARE(now.header.unixMode & 0777, change == Change::Permissions ? 0600 : 0644);
        const QString why = shelf.verify(kept);
        QVERIFY2(why.isEmpty(), qPrintable(why));

        // The same bytes as a fresh backup of the same files (a renamed
        // file leaves its old member behind, which a fresh one has not).
        if (change != Change::Renamed) {
            const QByteArray repeated = readFile(shelf.archive());
            QVERIFY(QFile::remove(shelf.archive()));
            QVERIFY(shelf.backUp().done());
            QVERIFY(readFile(shelf.archive()) == repeated);
        }
    }

    // Members another archiver wrote carry no time we read: packed again.
    void otherWritersMembersArePackedAgain()
    {
        QTemporaryDir dir;
        const QString archive = QDir(dir.path()).filePath(BackupJournal::ArchiveName);
        QVERIFY(BackupJournal::writeFile(dir.path(), BackupJournal::ArchiveName, TestData::jlhaArchive(1)));
        QVERIFY(BackupJournal::writeFile(dir.path(), QStringLiteral("h.txt"), QByteArray("hello\n")));
        const ArchiverRun run = ArchiverRun::in(dir.path(), Command);
        QVERIFY2(run.done(), qPrintable(run.failure));
        QCOMPARE(run.result->replaced, QStringList{QStringLiteral("h.txt")});
        QVERIFY(run.result->reused.isEmpty());
        QCOMPARE(membersOf(archive).value("h.txt").header.level, 2);
    }

    // An old member whose name, size and time match a small file but
    // whose packed data are far more than those bytes can pack to (its
    // data are the file's, then hundreds of megabytes more, a hole in the
    // file that costs no disk) is not read to be proven: the file is
    // packed anew, in little memory, and none of the surplus comes along.
    void implausiblePackedSizeIsPackedAnew()
    {
        const QByteArray content("abcabcabcabcabcabcabc\n"); // 22 bytes that LH5 packs
        Shelf shelf({{QStringLiteral("small.txt"), content}});
        QVERIFY(shelf.backUp().done());
        const Member old = membersOf(shelf.archive()).value("small.txt");
        QCOMPARE(old.header.method, QByteArray("-lh5-"));

        const qint64 surplus = qint64(256) << 20;
        LhaMember inflated = old.header;
        inflated.packedSize = quint32(old.data.size() + surplus);
        const QByteArray header = LhaHeader::level2(inflated);
        QVERIFY(!header.isEmpty());
        {
            QFile archive(shelf.archive());
            QVERIFY(archive.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(archive.write(header + old.data), qint64(header.size() + old.data.size()));
            // zeros to the end, the last one closing the archive
            QVERIFY(archive.resize(header.size() + inflated.packedSize + 1));
        }
        QCOMPARE(membersOf(shelf.archive()).value("small.txt").header.packedSize, inflated.packedSize);

        const std::optional<ChildRun> child = ChildRun::run([&] {
            const ArchiverRun run = shelf.backUp();
            return run.done() && run.result->replaced == QStringList{QStringLiteral("small.txt")}
                           && run.result->reused.isEmpty()
                       ? 0
                       : 1;
        });
        QVERIFY(child);
        QCOMPARE(child->exitCode, 0);
#ifndef __SANITIZE_ADDRESS__
        // as in memoryStaysBoundedForLargeFiles
        QVERIFY2(child->peakResidentKiB < 64 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(child->peakResidentKiB)));
#endif
        QVERIFY(QFileInfo(shelf.archive()).size() < 1024);
        const QString why = shelf.verify();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // Another program shortens the old archive once the backup has read
    // its headers. A member only the old archive holds cannot be copied:
    // the backup fails and leaves everything as it is. Members of files
    // are packed again where their old data is gone.
    void oldArchiveShortenedMeanwhile_data()
    {
        QTest::addColumn<bool>("keepsOne");
        QTest::newRow("a member to keep lies past the cut") << true;
        QTest::newRow("every member has its file") << false;
    }
    void oldArchiveShortenedMeanwhile()
    {
        QFETCH(bool, keepsOne);
        QMap<QString, QByteArray> files;
        for (int day = 1; day <= 20; ++day)
            files.insert(QStringLiteral(u"2000年11月%1日.txt").arg(day, 2, 10, QLatin1Char('0')),
                         TestData::prose(4000, day));
        Shelf shelf(files);
        QVERIFY(shelf.backUp().done());
        const QString last = files.lastKey();
        if (keepsOne) {
            QVERIFY(QFile::remove(shelf.path(last)));
            shelf.files.remove(last);
        }
        const qint64 cut = QFileInfo(shelf.archive()).size() / 2;

        const ArchiverRun run = shelf.backUp(0, [&](const Archiver::Progress &progress) {
            if (progress.stage == Archiver::Progress::Stage::Packing && progress.membersDone == 0)
                QFile::resize(shelf.archive(), cut);
            return true;
        });
        if (keepsOne) {
            QVERIFY(!run.result);
            QCOMPARE(run.failure,
                     QStringLiteral(u"書庫 Quillory.lzh を読めません: ほかのプログラムが書庫を短くしました"));
            QCOMPARE(QFileInfo(shelf.archive()).size(), cut);
            QCOMPARE(QDir(QFileInfo(shelf.archive()).path()).entryList(QDir::Files).size(), files.size());
            return;
        }
        QVERIFY2(run.done(), qPrintable(run.failure));
        QVERIFY(!run.result->reused.isEmpty());
        QVERIFY(!run.result->replaced.isEmpty());
        QCOMPARE(run.result->reused.size() + run.result->replaced.size(), files.size());
        const QString why = shelf.verify();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // Members are packed side by side; the archive must not depend on how
    // many threads did it, nor on whether members were packed or copied.
    void sameArchiveOnAnyNumberOfThreads()
    {
        QMap<QString, QByteArray> files;
        for (int day = 1; day <= 40; ++day)
            files.insert(QStringLiteral(u"11月/2000年11月%1日.txt").arg(day), TestData::prose(500 + 97 * day, day));
        files.insert(QStringLiteral("long.txt"), large(7));
        files.insert(QStringLiteral("noise.txt"), TestData::random(MemberPacker::InMemoryLimit + 5000, 8));
        files.insert(QStringLiteral("empty.txt"), QByteArray());
        Shelf shelf(files);
        QByteArray first;
        for (const int threads : {1, 2, 3, 8}) {
            QFile::remove(shelf.archive());
            const ArchiverRun run = shelf.backUp(threads);
            QVERIFY2(run.done(), qPrintable(run.failure));
            if (first.isEmpty())
                first = readFile(shelf.archive());
            else
                QVERIFY2(readFile(shelf.archive()) == first, qPrintable(QString::number(threads)));
        }
        for (const int threads : {1, 4}) {
            const ArchiverRun run = shelf.backUp(threads);
            QVERIFY2(run.done(), qPrintable(run.failure));
            QCOMPARE(run.result->reused.size(), files.size());
            QVERIFY(readFile(shelf.archive()) == first);
        }
        const QString why = shelf.verify();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // A file far larger than what the backup may hold is read and written
    // piece by piece: the peak memory of a backup of it stays under 64 MiB.
    // The data do not pack, so the member is written a second time, stored.
    void memoryStaysBoundedForLargeFiles()
    {
        QTemporaryDir dir;
        const qint64 size = qint64(80) << 20;
        {
            QFile file(QDir(dir.path()).filePath(QStringLiteral("huge.txt")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            SeededRandom random(5);
            for (qint64 done = 0; done < size; done += qint64(1) << 20)
                QCOMPARE(file.write(random.bytes(qsizetype(1) << 20)), qint64(1) << 20);
        }
        QVERIFY(BackupJournal::writeFile(dir.path(), QStringLiteral("small.txt"), TestData::prose(5000, 9)));
        const std::optional<ChildRun> child = ChildRun::run([&] {
            const ArchiverRun run = ArchiverRun::in(dir.path(), Command);
            return run.done() ? 0 : 1;
        });
        QVERIFY(child);
        QCOMPARE(child->exitCode, 0);
#ifndef __SANITIZE_ADDRESS__
        // Under AddressSanitizer its shadow memory and its quarantine of
        // freed blocks count as resident too: the bound holds for the
        // program as built, and is checked in that build.
        QVERIFY2(child->peakResidentKiB < 64 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(child->peakResidentKiB)));
#endif

        const QMap<QByteArray, Member> members = membersOf(QDir(dir.path()).filePath(BackupJournal::ArchiveName));
        QCOMPARE(members.keys(), (QList<QByteArray>{"huge.txt", "small.txt"}));
        QCOMPARE(members.value("huge.txt").header.method, QByteArray("-lh0-"));
        QCOMPARE(qint64(members.value("huge.txt").header.packedSize), size);
        QCOMPARE(members.value("small.txt").header.method, QByteArray("-lh5-"));
        const ReaderCheck::Run test = ReaderCheck::run(
            QStringLiteral("lhasa"), {QStringLiteral("t"), QDir(dir.path()).filePath(BackupJournal::ArchiveName)});
        QVERIFY2(test.problem.isEmpty(), qPrintable(test.problem));
        QCOMPARE(test.exitCode, 0);
    }
};

QTEST_GUILESS_MAIN(TestArchiverReuse)
#include "tst_archiverreuse.moc"
