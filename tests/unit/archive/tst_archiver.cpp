// The back-up command: "a -rx Quillory.lzh *.exe *.qix *.ini *.txt" run
// on a journal folder, checked with the real LHA readers.

#include "archive/LhaMemberWalker.h"
#include "tests/support/ArchiverNames.h"
#include "tests/support/Cp932Name.h"
#include "tests/support/ReaderCheck.h"
#include "tests/unit/archive/ArchiverRun.h"
#include "tests/unit/archive/BackupJournal.h"
#include "tests/unit/archive/TestData.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Quillory;

namespace {

// A file that cannot be opened gives the same empty array as an empty file. Tests that compare the
// bytes before and after a run therefore need a separate check where the file may be missing or be
// a folder.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each member's whole bytes (header and data), by stored path.
QMap<QByteArray, QByteArray> membersOf(const QString &archivePath)
{
    const QByteArray archive = readFile(archivePath);
    // The map sorts by path and holds one value for each, so the keys come out in byte order, not
    // archive order, and of two members with the same path only the later would show.
    QMap<QByteArray, QByteArray> members;
    LhaMemberWalker walker(archive);
    while (const std::optional<LhaMember> member = walker.next())
        members.insert(member->path, archive.mid(member->offset, member->totalSize));
    return members;
}

// Every name in the folder, recursively (to spot left-over files).
QStringList everything(const QString &root)
{
    QStringList names;
    // The keys are encoded path bytes and come in byte order, which need not be the order of the
    // decoded names; callers sort both lists before comparing them.
    const QMap<QByteArray, QByteArray> tree = ReaderCheck::readTree(root);
    for (auto it = tree.begin(); it != tree.end(); ++it)
        names.append(QFile::decodeName(it.key()));
    return names;
}

// What breaks off a backup once it has started.
enum class Interruption { FileGone, CancelledWhilePacking, CancelledWhileScanning };

// What keeps the old archive from being rewritten.
enum class Obstacle { ReadOnly, Truncated, Folder, UnknownHeaderLevel };

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table of rows for
// the slot of the same name. Each test makes its own temporary folder or journal, so no test
// depends on what another left behind.
class TestArchiver final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With no old archive in the folder, every file the journal expects to be taken must be
    // reported as added, and nothing can be replaced or kept.
    void freshArchive()
    {
        BackupJournal journal;
        const ArchiverRun run = journal.backUp();
        // A run that failed has no result to look into. QVERIFY2 leaves the test at this point and
        // prints the failure text, so the lines below may use run.result.
        QVERIFY2(run.done(), qPrintable(run.failure));
        QStringList added = run.result->added;
        added.sort();
        QStringList expected = journal.taken.keys();
        expected.sort();
        QCOMPARE(added, expected);
        QVERIFY(run.result->replaced.isEmpty());
        QCOMPARE(run.result->kept, 0);

        // verify returns an empty string when the archive holds just the expected files, otherwise
        // the reason, which becomes the test's message.
        const QString why = ReaderCheck::verify(journal.archive(), journal.files());
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // Each row is one file name and whether the patterns of the back-up command must take it.
    void patternsIgnoreLetterCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow(".TXT") << QStringLiteral(u"2000年11月20日.TXT") << true;
        QTest::newRow(".txt") << QStringLiteral("a.txt") << true;
        QTest::newRow(".Txt") << QStringLiteral("b.Txt") << true;
        QTest::newRow(".INI") << QStringLiteral("QUILLORY.INI") << true;
        QTest::newRow(".Qix") << QStringLiteral("Quillory.Qix") << true;
        QTest::newRow(".EXE") << QStringLiteral("QUILLORY.EXE") << true;
        // The "*" may stand for nothing at all, so a name that is only the ending still matches.
        QTest::newRow("extension only") << QStringLiteral(".txt") << true;
        // The pattern has to reach the end of the name; finding ".txt" somewhere inside is not
        // enough.
        QTest::newRow(".txt inside the name") << QStringLiteral("a.txt.bak") << false;
        QTest::newRow(".text") << QStringLiteral("a.text") << false;
        // The dot in the pattern is a plain dot. Were it treated as in a regular expression, where
        // it stands for any character, "atxt" would match too.
        QTest::newRow("no dot") << QStringLiteral("atxt") << false;
    }
    void patternsIgnoreLetterCase()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        QVERIFY(BackupJournal::writeFile(dir.path(), name, QByteArray("x")));
        const ArchiverRun run = ArchiverRun::in(dir.path(), BackupJournal::BackUpCommand);
        // A backup that finds nothing to take still has to finish without an error: the rows with
        // taken false pass through here as well.
        QVERIFY2(run.done(), qPrintable(run.failure));
        QCOMPARE(run.result->added.contains(name), taken);
        // The answer is checked a second time in the archive itself, under the path as stored, so
        // a result list that disagrees with what was written is noticed.
        QCOMPARE(membersOf(QDir(dir.path()).filePath(BackupJournal::ArchiveName)).contains(Cp932Name::storedPath(name)),
                 taken);
    }

    // Which files of one folder tree a command takes. A pattern without a
    // folder looks at names in every folder; one with a folder at the
    // whole path, its "*" staying inside one folder name.
    void patternsChooseFiles_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("added");
        const QString top = QStringLiteral("top.txt");
        const QString hidden = QStringLiteral(".hidden.txt");
        const QString inHiddenFolder = QStringLiteral(".cache/c.txt");
        const QString month = QStringLiteral(u"11月/b.txt");
        const QString yearMonth = QStringLiteral(u"2000年/11月/c.TXT");
        const QString leftOverBelow = QStringLiteral(u"11月/Quillory.lzh.AbC123");
        // Without -rx only the archive's own folder is looked at. Files whose names begin with a
        // dot are taken like others.
        QTest::newRow("a") << QStringLiteral("a Quillory.lzh *.txt") << QStringList{hidden, top};
        QTest::newRow("a -rx") << QStringLiteral("a -rx Quillory.lzh *.txt")
                               << QStringList{inHiddenFolder, hidden, month, yearMonth, top};
        QTest::newRow("switch in capitals")
            << QStringLiteral("A -RX Quillory.lzh *.txt") << QStringList{inHiddenFolder, hidden, month, yearMonth, top};
        QTest::newRow("a folder, its case ignored")
            << QStringLiteral(u"a -rx Quillory.lzh 11月/*.TXT") << QStringList{month};
        // The pattern has one slash, so it fits names exactly one folder down: top.txt has none,
        // and 2000年/11月/c.TXT has two.
        QTest::newRow("* stays in one folder")
            << QStringLiteral("a -rx Quillory.lzh */*.txt") << QStringList{inHiddenFolder, month};
        // A file is taken when either pattern fits. The first matches the whole path
        // 2000年/11月/c.TXT, while the second, having no folder, finds x.ini inside 11月.
        QTest::newRow("folder and name patterns") << QStringLiteral(u"a -rx Quillory.lzh 2000年/*/* *.ini")
                                                  << QStringList{QStringLiteral(u"11月/x.ini"), yearMonth};
        // 11月/b.txt fits the pattern, but without -rx the folder is not entered, so the list is
        // empty and the run still succeeds.
        QTest::newRow("folder pattern without -rx") << QStringLiteral(u"a Quillory.lzh 11月/*.txt") << QStringList{};
        // names that are more than an ending, their case ignored too
        QTest::newRow("? in a name") << QStringLiteral("a -rx Quillory.lzh ?.TXT")
                                     << QStringList{inHiddenFolder, month, yearMonth};
        QTest::newRow("name without *") << QStringLiteral("a -rx Quillory.lzh TOP.txt") << QStringList{top};
        // The name itself must begin with a dot. .cache/c.txt stays out because a pattern without
        // a folder is held against c.txt alone, not against the folder's name.
        QTest::newRow("* inside a name") << QStringLiteral("a -rx Quillory.lzh .*.txt") << QStringList{hidden};
        // only the archive's own folder holds its temporary files
        QTest::newRow("*") << QStringLiteral("a -rx Quillory.lzh *")
                           << QStringList{inHiddenFolder,
                                          hidden,
                                          leftOverBelow,
                                          month,
                                          QStringLiteral(u"11月/x.ini"),
                                          yearMonth,
                                          QStringLiteral("notes.md"),
                                          top};
    }
    void patternsChooseFiles()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, added);
        QTemporaryDir dir;
        // Every row runs on these same eight files, so a row shows what its command leaves out as
        // well as what it takes. The row with a lone "*" expects all eight.
        for (const QString &name :
             {QStringLiteral("top.txt"), QStringLiteral(".hidden.txt"), QStringLiteral(".cache/c.txt"),
              QStringLiteral(u"11月/b.txt"), QStringLiteral(u"11月/x.ini"), QStringLiteral(u"11月/Quillory.lzh.AbC123"),
              QStringLiteral(u"2000年/11月/c.TXT"), QStringLiteral("notes.md")})
            QVERIFY(BackupJournal::writeFile(dir.path(), name, name.toUtf8()));
        const ArchiverRun run = ArchiverRun::in(dir.path(), command);
        QVERIFY2(run.done(), qPrintable(run.failure));
        // Compared without sorting, so the rows must list the names in the order the archiver
        // reports them. That order goes by character code: in 11月, Quillory.lzh.AbC123 comes
        // before b.txt because capitals have the lower codes.
        QCOMPARE(run.result->added, added);
    }

    // Blanks inside double quotes belong to the word.
    void quotedNamesKeepTheirBlanks()
    {
        QTemporaryDir dir;
        QVERIFY(BackupJournal::writeFile(dir.path(), QStringLiteral("my notes.txt"), QByteArray("notes")));
        // A decoy: if the quoted name were split at its blank, the word "my" would match this file
        // and it would turn up in the result.
        QVERIFY(BackupJournal::writeFile(dir.path(), QStringLiteral("my"), QByteArray("not this")));
        const ArchiverRun run = ArchiverRun::in(dir.path(), QStringLiteral("a \"back up.lzh\" \"my notes.txt\""));
        QVERIFY2(run.done(), qPrintable(run.failure));
        QCOMPARE(run.result->added, QStringList{QStringLiteral("my notes.txt")});
        QCOMPARE(membersOf(QDir(dir.path()).filePath(QStringLiteral("back up.lzh"))).keys(),
                 QList<QByteArray>{"my notes.txt"});
    }

    // The second back-up after one entry changed and another was deleted
    // from disk: the changed one is packed again, the deleted one stays in
    // the archive, and the members of unchanged files are copied, byte for
    // byte as before.
    void secondBackUp()
    {
        BackupJournal journal;
        QVERIFY(journal.backUp().done());
        const QMap<QByteArray, QByteArray> before = membersOf(journal.archive());
        // One member for each taken file, so the comparisons below start from a complete archive.
        QCOMPARE(before.size(), journal.taken.size());

        const QString changed = QStringLiteral(u"11月/2000年11月20日.TXT");
        const QString deleted = QStringLiteral(u"2000年/11月/2000年11月21日.TXT");
        // The journal's own record is changed along with the file, so that the later check expects
        // the new text. The deleted entry stays in the record, where its old content is still
        // needed.
        journal.taken[changed] = TestData::prose(31000, 99);
        QVERIFY(BackupJournal::writeFile(journal.root(), changed, journal.taken[changed]));
        QVERIFY(QFile::remove(journal.path(deleted)));

        const ArchiverRun run = journal.backUp();
        QVERIFY2(run.done(), qPrintable(run.failure));
        QVERIFY(run.result->added.isEmpty());
        // The one member kept is that of the deleted file: it is in the old archive, but no file
        // on disk stands for it.
        QCOMPARE(run.result->kept, 1);
        QCOMPARE(run.result->replaced, QStringList{changed});
        // What must be reused is everything in the record except the changed and the deleted
        // entry. Both lists are sorted because only their content matters here.
        QStringList unchanged = journal.taken.keys();
        unchanged.removeOne(changed);
        unchanged.removeOne(deleted);
        QStringList reused = run.result->reused;
        reused.sort();
        unchanged.sort();
        QCOMPARE(reused, unchanged);

        const QMap<QByteArray, QByteArray> after = membersOf(journal.archive());
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.begin(); it != before.end(); ++it) {
            const bool isChanged = it.key() == Cp932Name::storedPath(changed);
            // The whole member is compared, header and data. It must differ for the changed file
            // and be identical for every other one, the deleted file's included.
            QCOMPARE(after.value(it.key()) != it.value(), isChanged);
        }
        QList<ReaderCheck::File> expected = journal.files();
        // The readers must still be able to unpack the deleted entry to its old text, which only
        // the record holds now.
        expected.append({deleted, journal.taken.value(deleted)});
        const QString why = ReaderCheck::verify(journal.archive(), expected);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // Members another archiver wrote (older header levels) are copied
    // untouched; one with the path of a new file is replaced.
    void keepsMembersOfOtherWriters_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("level 0") << 0;
        QTest::newRow("level 1") << 1;
    }
    void keepsMembersOfOtherWriters()
    {
        QFETCH(int, level);
        QTemporaryDir dir;
        const QString archive = QDir(dir.path()).filePath(BackupJournal::ArchiveName);
        // The foreign archive is put where the command expects its own, so the run has to treat it
        // as the old archive. Of its two members, h.txt also gets a file on disk and d/s.txt does
        // not.
        QVERIFY(BackupJournal::writeFile(dir.path(), BackupJournal::ArchiveName, TestData::jlhaArchive(level)));
        QVERIFY(BackupJournal::writeFile(dir.path(), QStringLiteral("h.txt"), QByteArray("new hello\n")));
        QVERIFY(BackupJournal::writeFile(dir.path(), QStringLiteral("Quillory.ini"), QByteArray("[Main]\r\n")));
        const QByteArray oldMember = membersOf(archive).value("d/s.txt");
        // Looking up a missing path gives an empty array. Without this check, a member missing
        // both before and after would compare as equal further down.
        QVERIFY(!oldMember.isEmpty());

        const ArchiverRun run = ArchiverRun::in(dir.path(), BackupJournal::BackUpCommand);
        QVERIFY2(run.done(), qPrintable(run.failure));
        QCOMPARE(run.result->kept, 1);
        QCOMPARE(run.result->replaced, QStringList{QStringLiteral("h.txt")});
        QCOMPARE(run.result->added, QStringList{QStringLiteral("Quillory.ini")});
        QCOMPARE(membersOf(archive).value("d/s.txt"), oldMember);
        // h.txt must unpack to the new text, not to the "hello" of the old member, while d/s.txt
        // still unpacks from the bytes that were copied.
        const QString why = ReaderCheck::verify(archive, {{QStringLiteral("h.txt"), QByteArray("new hello\n")},
                                                          {QStringLiteral("d/s.txt"), QByteArray("sub\n")},
                                                          {QStringLiteral("Quillory.ini"), QByteArray("[Main]\r\n")}});
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // A file that vanishes once the scan has found it, or the user
    // cancelling while the folders are scanned or the archive is written,
    // must leave the old archive exactly as it was, and no temporary file
    // behind.
    void interruptedBackUpLeavesOldArchive_data()
    {
        QTest::addColumn<Interruption>("when");
        QTest::newRow("file gone after the scan") << Interruption::FileGone;
        QTest::newRow("cancelled mid-way") << Interruption::CancelledWhilePacking;
        QTest::newRow("cancelled during the scan") << Interruption::CancelledWhileScanning;
    }
    void interruptedBackUpLeavesOldArchive()
    {
        QFETCH(Interruption, when);
        BackupJournal journal;
        // The interrupted run needs an earlier archive to endanger, so a complete backup comes
        // first.
        QVERIFY(journal.backUp().done());
        const QByteArray before = readFile(journal.archive());
        const QStringList filesBefore = everything(journal.root());

        const QString victim = QStringLiteral("Quillory.qix");
        int calls = 0;
        // The callback steers the run: true lets it go on, false asks it to stop. It also serves
        // as the hook that changes the folder at a known point of the work.
        const ArchiverRun run = journal.backUp([&](const Archiver::Progress &progress) {
            ++calls;
            const bool packing = progress.stage == Archiver::Progress::Stage::Packing;
            // The first packing report comes when the scan is over and no member is done, so the
            // file is already on the list but not yet read. Should the condition hold again,
            // removing a missing file does nothing.
            if (when == Interruption::FileGone && packing && progress.membersDone == 0)
                QFile::remove(journal.path(victim));
            // By now three members have been dealt with, so there is unfinished output that the
            // run must clear away.
            if (when == Interruption::CancelledWhilePacking && packing && progress.membersDone == 3)
                return false;
            if (when == Interruption::CancelledWhileScanning && !packing)
                return false;
            return true;
        });
        // Had the callback not been called, nothing would have been interrupted and the test would
        // prove nothing.
        QVERIFY(calls >= 1);
        // The two endings are reported differently: cancelling gives a result with its own status,
        // while a vanished file is an error with a message and no result.
        if (when != Interruption::FileGone) {
            QVERIFY2(run.result, qPrintable(run.failure));
            QCOMPARE(run.result->status, Archiver::Result::Status::Cancelled);
            // A cancelled run must not claim any file, even where three members were already done,
            // because none of them reached the archive.
            QVERIFY(run.result->added.isEmpty() && run.result->reused.isEmpty() && run.result->replaced.isEmpty());
        } else {
            QVERIFY(!run.result);
            QCOMPARE(run.failure, QStringLiteral(u"ファイル Quillory.qix を読めません: ファイルが見つかりません"));
        }
        QCOMPARE(readFile(journal.archive()), before);
        // Comparing the names of the whole tree shows a temporary file left anywhere in it. The
        // victim is put back into the list because the test itself removed it.
        QStringList filesAfter = everything(journal.root());
        if (when == Interruption::FileGone)
            filesAfter.append(victim);
        filesAfter.sort();
        QStringList expected = filesBefore;
        expected.sort();
        QCOMPARE(filesAfter, expected);
    }

    // A stop asked for while the folders are still being scanned is heard
    // there, not only once the scan is over: the scan reports as it goes.
    void cancelHeardDuringTheScan()
    {
        QTemporaryDir dir;
        // The files are spread over seven folders, d0 to d6: number 10 becomes d3/10.txt. None
        // lies in the top folder, which the last check relies on.
        for (int i = 0; i < 600; ++i)
            QVERIFY(
                BackupJournal::writeFile(dir.path(), QStringLiteral("d%1/%2.txt").arg(i % 7).arg(i), QByteArray("x")));
        QList<Archiver::Progress> seen;
        const ArchiverRun run =
            ArchiverRun::in(dir.path(), BackupJournal::BackUpCommand, [&](const Archiver::Progress &p) {
                seen.append(p);
                // Asks to stop at the first report of 200 files or more, well before the 600 are
                // found.
                return p.filesFound < 200;
            });
        QVERIFY2(run.result, qPrintable(run.failure));
        QCOMPARE(run.result->status, Archiver::Result::Status::Cancelled);
        QVERIFY(!seen.isEmpty());
        // The last report being one of the scan shows that the run did not go on to packing after
        // the callback said no.
        QCOMPARE(seen.last().stage, Archiver::Progress::Stage::Scanning);
        // A scan that reported only when it was finished would show 600 here.
        QVERIFY2(seen.last().filesFound < 600, qPrintable(QString::number(seen.last().filesFound)));
        QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath(BackupJournal::ArchiveName)));
        // All test files are in subfolders, so any file in the top folder, hidden ones included,
        // would be something the cancelled run left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void refusesArchiveItCannotRewrite_data()
    {
        QTest::addColumn<Obstacle>("obstacle");
        QTest::addColumn<QString>("message"); // a regular expression
        // The start shared by the two rows about damage. The fixed text is escaped because the
        // messages are used as regular expressions and the dot in the archive's name must match
        // only a dot.
        const QString damaged = QRegularExpression::escape(
            QStringLiteral(u"書庫 Quillory.lzh が壊れているため、ファイルを追加できません: "));
        QTest::newRow("read-only archive")
            << Obstacle::ReadOnly
            << QRegularExpression::escape(QStringLiteral(u"書庫 Quillory.lzh を書き込めません: 読み取り専用です"));
        // The position is left open as digits, since it depends on how large the packed members
        // before the cut came out.
        QTest::newRow("damaged archive") << Obstacle::Truncated
                                         << damaged
                                                + QStringLiteral(u"\\d+ バイト目の書庫メンバーが途中で切れています");
        QTest::newRow("archive name is a folder")
            << Obstacle::Folder
            << QRegularExpression::escape(
                   QStringLiteral(u"書庫 Quillory.lzh を書き込めません: ファイルではありません"));
        // Here the position is fixed: the header that is changed is the one at the very start of
        // the archive.
        QTest::newRow("unknown header level")
            << Obstacle::UnknownHeaderLevel
            << damaged + QStringLiteral(u"0 バイト目のヘッダーは対応していない形式です");
    }
    void refusesArchiveItCannotRewrite()
    {
        QFETCH(Obstacle, obstacle);
        QFETCH(QString, message);
        BackupJournal journal;
        QVERIFY(journal.backUp().done());
        QByteArray good = readFile(journal.archive());
        switch (obstacle) {
        case Obstacle::ReadOnly:
            QVERIFY(QFile::setPermissions(journal.archive(), QFile::ReadOwner | QFile::ReadGroup));
            break;
        // The cut must reach into the last member and not merely drop the end of the archive, as
        // the expected message speaks of a member that breaks off.
        case Obstacle::Truncated:
            QVERIFY(BackupJournal::writeFile(journal.root(), BackupJournal::ArchiveName, good.left(good.size() - 100)));
            break;
        case Obstacle::Folder:
            // The archive has to go first, as a folder cannot be made under a name that is taken.
            QVERIFY(QFile::remove(journal.archive()));
            QVERIFY(QDir(journal.root()).mkdir(BackupJournal::ArchiveName));
            break;
        case Obstacle::UnknownHeaderLevel:
            // In an LHA header the byte at offset 20 is the header level, and the archive begins
            // with its first header. The rest of the archive stays intact, so the level alone must
            // cause the refusal.
            good[20] = 3;
            QVERIFY(BackupJournal::writeFile(journal.root(), BackupJournal::ArchiveName, good));
            break;
        default:
            QFAIL("an obstacle this test does not know");
        }
        // Read after the obstacle is in place, because that is the state the refused run must
        // leave alone. For the folder it is empty, so the last check of the test looks at the kind
        // of entry instead.
        const QByteArray before = readFile(journal.archive());

        const ArchiverRun run = journal.backUp();
        QVERIFY(!run.result);
        // The pattern is anchored at both ends, so the whole message must fit and extra text
        // before or after it fails the test.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(message)).match(run.failure).hasMatch(),
                 qPrintable(run.failure));
        QCOMPARE(readFile(journal.archive()), before);
        QCOMPARE(QFileInfo(journal.archive()).isDir(), obstacle == Obstacle::Folder);
    }

    void linkGivesWayToTheArchive_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("link to an archive elsewhere") << false;
        QTest::newRow("dangling link") << true;
    }
    // A folder received with Quillory.lzh pointing elsewhere: the backup
    // neither reads nor writes where it points, puts a fresh archive in the
    // link's place and says so in its result.
    void linkGivesWayToTheArchive()
    {
        QFETCH(bool, dangling);
        BackupJournal journal;
        QTemporaryDir elsewhere;
        const QString target = QDir(elsewhere.path()).filePath(BackupJournal::ArchiveName);
        if (!dangling) {
            // A real archive is made and then moved away, so the link leads to something the
            // backup could read and would find members in.
            QVERIFY(journal.backUp().done());
            QVERIFY(QFile::rename(journal.archive(), target));
        }
        const QByteArray before = readFile(target);
        // symlink takes the target first and the place of the link second, and returns 0 on
        // success. It does not need the target to exist, which is what makes the dangling row
        // possible.
        QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(journal.archive()).constData()), 0);

        const ArchiverRun run = journal.backUp();
        QVERIFY2(run.done(), qPrintable(run.failure));
        QCOMPARE(run.result->replacedLink, BackupJournal::ArchiveName);
        // Nothing kept and nothing replaced shows that the members behind the link were not taken
        // for those of an old archive.
        QCOMPARE(run.result->kept, 0);
        QVERIFY(run.result->replaced.isEmpty());
        // isSymLink looks at the entry itself and not at what it leads to, so a link still in
        // place would be seen.
        QVERIFY(!QFileInfo(journal.archive()).isSymLink());
        const QString why = ReaderCheck::verify(journal.archive(), journal.files());
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // A backup that wrote through the dangling link would have created the target; in the
        // other row it would have changed the target's bytes.
        if (dangling)
            QVERIFY(!QFileInfo::exists(target));
        else
            QCOMPARE(readFile(target), before);
        // The next backup finds its own archive there.
        const ArchiverRun again = journal.backUp();
        QVERIFY2(again.done(), qPrintable(again.failure));
        QCOMPARE(again.result->replacedLink, QString());
    }

    // "*" takes every file, but never the archive or a temporary file of
    // an earlier run that did not finish.
    void archiveDoesNotTakeItself()
    {
        QTemporaryDir dir;
        QVERIFY(BackupJournal::writeFile(dir.path(), QStringLiteral("a.txt"), QByteArray("a")));
        // Both extra files begin with the archive's name. Only the one with six letters and digits
        // after it counts as a left-over temporary file; the one ending in .bak is an ordinary
        // file and must be taken.
        QVERIFY(
            BackupJournal::writeFile(dir.path(), QStringLiteral("Quillory.lzh.Ab12Cd"), QByteArray("half an archive")));
        QVERIFY(BackupJournal::writeFile(dir.path(), QStringLiteral("Quillory.lzh.bak"), QByteArray("a copy")));
        // In the first round there is no archive yet. Only the second can show whether a scan with
        // "*" picks up the finished Quillory.lzh.
        for (int round = 0; round < 2; ++round) {
            const ArchiverRun run = ArchiverRun::in(dir.path(), QStringLiteral("a -rx Quillory.lzh *"));
            QVERIFY2(run.done(), qPrintable(run.failure));
        }
        // Neither the archive nor the left-over is a member. The keys are in byte order, which
        // puts the capital Q before a.
        QCOMPARE(membersOf(QDir(dir.path()).filePath(BackupJournal::ArchiveName)).keys(),
                 (QList<QByteArray>{"Quillory.lzh.bak", "a.txt"}));
    }

    void badCommandLines_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("other command") << QStringLiteral("x Quillory.lzh *.txt")
                                       << QStringLiteral(u"書庫コマンド「x」には対応していません");
        // A switch that is not known is refused with its name in the message rather than ignored.
        QTest::newRow("other switch") << QStringLiteral("a -r2 Quillory.lzh *.txt")
                                      << QStringLiteral(u"書庫コマンドのスイッチ「-r2」には対応していません");
        QTest::newRow("no archive") << QStringLiteral("a -rx")
                                    << QStringLiteral(u"書庫コマンドに書庫の名前がありません");
        QTest::newRow("no pattern") << QStringLiteral("a -rx Quillory.lzh")
                                    << QStringLiteral(u"書庫コマンドに入れるファイルの指定がありません");
        QTest::newRow("empty") << QString() << QStringLiteral(u"書庫コマンドが空です");
        // Blanks and tabs only separate words, so this line has no words either and gets the same
        // message as the empty one.
        QTest::newRow("blanks only") << QStringLiteral(" \t ") << QStringLiteral(u"書庫コマンドが空です");
    }
    void badCommandLines()
    {
        QFETCH(QString, command);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // There is a file that *.txt would match, so a refusal cannot come from having nothing to
        // pack.
        QVERIFY(BackupJournal::writeFile(dir.path(), QStringLiteral("a.txt"), QByteArray("a")));
        const ArchiverRun run = ArchiverRun::in(dir.path(), command);
        QVERIFY(!run.result);
        QCOMPARE(run.failure, message);
        QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath(BackupJournal::ArchiveName)));
    }

    // Folders deeper than a header's 1024 bytes of folder names: the whole
    // back-up is refused rather than the file left out. A journal of many
    // files has its names encoded in parts side by side: the refusal comes
    // from whichever part holds the path, and every other name is stored
    // as when one part does it all.
    void refusesPathTooLong_data()
    {
        QTest::addColumn<int>("others");
        QTest::addColumn<QString>("otherPrefix");
        QTest::addColumn<bool>("deep");
        QTest::newRow("one other file") << 1 << QStringLiteral("a") << true;
        // The deep path begins with f, so it sorts after names beginning with a and, in the next
        // row, before those beginning with g.
        QTest::newRow("many, the deep one sorted last") << 4500 << QStringLiteral(u"a月") << true;
        QTest::newRow("many, the deep one sorted first") << 4500 << QStringLiteral(u"g月") << true;
        QTest::newRow("many, none too deep") << 4500 << QStringLiteral(u"a月") << false;
    }
    // Makes the other files, adds the deep one if the row asks for it, and runs one backup over
    // them all. With the deep file the run must fail and leave no archive; without it, the stored
    // names must be exactly those encoded here one at a time.
    void refusesPathTooLong()
    {
        QFETCH(int, others);
        QFETCH(QString, otherPrefix);
        QFETCH(bool, deep);
        QTemporaryDir dir;
        QSet<QByteArray> expected;
        for (int i = 0; i < others; ++i) {
            // in folders of a hundred, so that the folder cache is crossed
            const QString name = QStringLiteral("%1%2/%3.txt").arg(otherPrefix).arg(i / 100).arg(i);
            // Each folder is made just before its first file: number 200 makes a月2, and the files
            // up to 299 go into it.
            if (i % 100 == 0)
                QVERIFY(QDir(dir.path()).mkpath(name.section(u'/', 0, 0)));
            QFile file(QDir(dir.path()).filePath(name)); // thousands: no need to sync each
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("a") == 1);
            expected.insert(Cp932Name::encode(name).value());
        }
        // Five folders of 220 letters and a slash make 5 * 221 = 1105 bytes, over the limit of
        // 1024. Each single name stays below the 255 bytes that common file systems allow, so the
        // file can still be made on disk.
        const QString deepPath = QString(QString(220, u'f') + u'/').repeated(5) + QStringLiteral("b.txt");
        if (deep)
            QVERIFY(BackupJournal::writeFile(dir.path(), deepPath, QByteArray("b")));
        const ArchiverRun run = ArchiverRun::in(dir.path(), BackupJournal::BackUpCommand);
        const QString archive = QDir(dir.path()).filePath(BackupJournal::ArchiveName);
        if (deep) {
            QVERIFY(!run.result);
            // The message must name the full path, so that the user can find the file among
            // thousands.
            QCOMPARE(run.failure,
                     QStringLiteral(u"ファイル %1 を書庫に入れられません: パスが長すぎます").arg(deepPath));
            QVERIFY(!QFileInfo::exists(archive));
        } else {
            QVERIFY2(run.done(), qPrintable(run.failure));
            const QList<QByteArray> stored = membersOf(archive).keys();
            // Compared as sets, since only the names matter here; a wrongly encoded name would
            // show as one missing and one too many.
            QCOMPARE(QSet<QByteArray>(stored.begin(), stored.end()), expected);
        }
    }

    // First the scan, with the files found so far; then the members, done
    // of all, each file named as it is packed.
    void progressCountsMembers()
    {
        BackupJournal journal;
        QList<Archiver::Progress> seen;
        const ArchiverRun run = journal.backUp([&](const Archiver::Progress &p) {
            seen.append(p);
            return true;
        });
        QVERIFY2(run.done(), qPrintable(run.failure));
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first().stage, Archiver::Progress::Stage::Scanning);
        // Each taken file gives one member, so this is the final number both for files found and
        // for members.
        const int total = int(journal.taken.size());
        QSet<QString> files;
        // Starts at the second report, because each one is checked against the one before it:
        // neither the stage nor the counts may go back.
        for (qsizetype i = 1; i < seen.size(); ++i) {
            const Archiver::Progress &p = seen[i];
            const Archiver::Progress &before = seen[i - 1];
            // Comparing stages this way relies on Scanning being declared before Packing in the
            // enumeration.
            QVERIFY(p.stage >= before.stage);
            QVERIFY(p.filesFound >= before.filesFound);
            if (p.stage == Archiver::Progress::Stage::Scanning)
                continue;
            // Once packing starts the scan is complete, so both totals must already be final in
            // every later report.
            QCOMPARE(p.filesFound, total);
            QCOMPARE(p.membersTotal, total);
            QVERIFY(p.membersDone >= before.membersDone && p.membersDone <= total);
            // A report need not name a file; those without one are left out of the set.
            if (!p.currentFile.isEmpty())
                files.insert(p.currentFile);
        }
        QCOMPARE(seen.last().membersDone, total);
        // Each taken file must have been named at least once, and no other name may appear.
        QCOMPARE(files, QSet<QString>(journal.taken.keyBegin(), journal.taken.keyEnd()));
    }
};

// Supplies a main function with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestArchiver)
#include "tst_archiver.moc"
