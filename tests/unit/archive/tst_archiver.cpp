// The back-up command: "a -rx Quillory.lzh *.exe *.qix *.ini *.txt" run
// on a journal folder, checked with the real LHA readers.

#include "Archiver.h"
#include "Cp932Name.h"
#include "JournalFolder.h"
#include "LhaHeader.h"
#include "ReaderCheck.h"
#include "TestData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each member's whole bytes (header and data), by stored path.
QMap<QByteArray, QByteArray> membersOf(const QString &archivePath)
{
    const QByteArray archive = readFile(archivePath);
    QMap<QByteArray, QByteArray> members;
    qint64 at = 0;
    while (at < archive.size() && archive[at] != '\0') {
        LhaHeader::Problem problem;
        const std::optional<LhaMember> member = LhaHeader::read(archive, at, &problem);
        if (!member)
            break;
        members.insert(member->path, archive.mid(at, member->totalSize));
        at += member->totalSize;
    }
    return members;
}

// Every name in the folder, recursively (to spot left-over files).
QStringList everything(const QString &root)
{
    QStringList names;
    const QMap<QByteArray, QByteArray> tree = ReaderCheck::readTree(root);
    for (auto it = tree.begin(); it != tree.end(); ++it)
        names.append(QFile::decodeName(it.key()));
    return names;
}

} // namespace

class TestArchiver final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshArchive()
    {
        JournalFolder journal;
        const Archiver::Result result = journal.backUp();
        QVERIFY2(result.ok(), qPrintable(result.message));
        QVERIFY(result.message.isEmpty());
        QStringList added = result.added;
        added.sort();
        QStringList expected = journal.taken.keys();
        expected.sort();
        QCOMPARE(added, expected);
        QVERIFY(result.replaced.isEmpty());
        QCOMPARE(result.kept, 0);

        const QString why = ReaderCheck::verify(journal.archive(), journal.files());
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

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
        QTest::newRow("extension only") << QStringLiteral(".txt") << true;
        QTest::newRow(".txt inside the name") << QStringLiteral("a.txt.bak") << false;
        QTest::newRow(".text") << QStringLiteral("a.text") << false;
        QTest::newRow("no dot") << QStringLiteral("atxt") << false;
    }
    void patternsIgnoreLetterCase()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        QVERIFY(JournalFolder::writeFile(dir.path(), name, QByteArray("x")));
        Archiver archiver(dir.path(), &Cp932Name::encode);
        const Archiver::Result result = archiver.run(JournalFolder::BackUpCommand);
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(result.added.contains(name), taken);
        QCOMPARE(membersOf(QDir(dir.path()).filePath(JournalFolder::ArchiveName)).contains(Cp932Name::storedPath(name)), taken);
    }

    void subFoldersOnlyWithRx_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("a") << QStringLiteral("a Quillory.lzh *.txt") << QStringList{QStringLiteral("top.txt")};
        QTest::newRow("a -rx") << QStringLiteral("a -rx Quillory.lzh *.txt")
                               << QStringList{QStringLiteral(u"11月/b.txt"), QStringLiteral(u"2000年/11月/c.txt"),
                                              QStringLiteral("top.txt")};
    }
    void subFoldersOnlyWithRx()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, added);
        QTemporaryDir dir;
        for (const QString &name : {QStringLiteral("top.txt"), QStringLiteral(u"11月/b.txt"),
                                    QStringLiteral(u"2000年/11月/c.txt")})
            QVERIFY(JournalFolder::writeFile(dir.path(), name, name.toUtf8()));
        Archiver archiver(dir.path(), &Cp932Name::encode);
        const Archiver::Result result = archiver.run(command);
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(result.added, added);
    }

    // The second back-up after one entry changed and another was deleted
    // from disk: the changed one is replaced, the deleted one stays in the
    // archive, and the members of unchanged files come out byte for byte
    // as before.
    void secondBackUp()
    {
        JournalFolder journal;
        QVERIFY(journal.backUp().ok());
        const QMap<QByteArray, QByteArray> before = membersOf(journal.archive());
        QCOMPARE(before.size(), journal.taken.size());

        const QString changed = QStringLiteral(u"11月/2000年11月20日.TXT");
        const QString deleted = QStringLiteral(u"2000年/11月/2000年11月21日.TXT");
        journal.taken[changed] = TestData::prose(31000, 99);
        QVERIFY(JournalFolder::writeFile(journal.root(), changed, journal.taken[changed]));
        QVERIFY(QFile::remove(journal.path(deleted)));

        const Archiver::Result result = journal.backUp();
        QVERIFY2(result.ok(), qPrintable(result.message));
        QVERIFY(result.added.isEmpty());
        QCOMPARE(result.kept, 1);
        QCOMPARE(result.replaced.size(), journal.taken.size() - 1);
        QVERIFY(result.replaced.contains(changed));
        QVERIFY(!result.replaced.contains(deleted));

        const QMap<QByteArray, QByteArray> after = membersOf(journal.archive());
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.begin(); it != before.end(); ++it) {
            const bool isChanged = it.key() == Cp932Name::storedPath(changed);
            QCOMPARE(after.value(it.key()) != it.value(), isChanged);
        }
        QList<ReaderCheck::File> expected = journal.files();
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
        const QString archive = QDir(dir.path()).filePath(JournalFolder::ArchiveName);
        QVERIFY(JournalFolder::writeFile(dir.path(), JournalFolder::ArchiveName, TestData::jlhaArchive(level)));
        QVERIFY(JournalFolder::writeFile(dir.path(), QStringLiteral("h.txt"), QByteArray("new hello\n")));
        QVERIFY(JournalFolder::writeFile(dir.path(), QStringLiteral("Quillory.ini"), QByteArray("[Main]\r\n")));
        const QByteArray oldMember = membersOf(archive).value("d/s.txt");
        QVERIFY(!oldMember.isEmpty());

        Archiver archiver(dir.path(), &Cp932Name::encode);
        const Archiver::Result result = archiver.run(JournalFolder::BackUpCommand);
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(result.kept, 1);
        QCOMPARE(result.replaced, QStringList{QStringLiteral("h.txt")});
        QCOMPARE(result.added, QStringList{QStringLiteral("Quillory.ini")});
        QCOMPARE(membersOf(archive).value("d/s.txt"), oldMember);
        const QString why = ReaderCheck::verify(archive, {{QStringLiteral("h.txt"), QByteArray("new hello\n")},
                                                          {QStringLiteral("d/s.txt"), QByteArray("sub\n")},
                                                          {QStringLiteral("Quillory.ini"), QByteArray("[Main]\r\n")}});
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // A file that vanishes while the archive is being written, or the user
    // cancelling, must leave the old archive exactly as it was, and no
    // temporary file behind.
    void interruptedBackUpLeavesOldArchive_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("file gone mid-way") << false;
        QTest::newRow("cancelled mid-way") << true;
    }
    void interruptedBackUpLeavesOldArchive()
    {
        QFETCH(bool, cancel);
        JournalFolder journal;
        QVERIFY(journal.backUp().ok());
        const QByteArray before = readFile(journal.archive());
        const QStringList filesBefore = everything(journal.root());

        // the members are written in the old archive's order, sorted by path
        const QString trigger = QStringLiteral(u"2000年11月.TXT");
        const QString victim = QStringLiteral("Quillory.qix");
        int calls = 0;
        const Archiver::Result result = journal.backUp([&](const Archiver::Progress &progress) {
            ++calls;
            if (progress.currentFile == trigger) {
                if (cancel)
                    return false;
                QFile::remove(journal.path(victim));
            }
            return true;
        });
        QVERIFY(calls > 1);
        if (cancel) {
            QCOMPARE(result.status, Archiver::Result::Status::Cancelled);
        } else {
            QCOMPARE(result.status, Archiver::Result::Status::Failed);
            QVERIFY2(result.message.contains(victim), qPrintable(result.message));
            QVERIFY2(result.message.contains(QStringLiteral(u"ファイルが見つかりません")), qPrintable(result.message));
        }
        QCOMPARE(readFile(journal.archive()), before);
        QStringList filesAfter = everything(journal.root());
        if (!cancel)
            filesAfter.append(victim);
        filesAfter.sort();
        QStringList expected = filesBefore;
        expected.sort();
        QCOMPARE(filesAfter, expected);
    }

    void refusesArchiveItCannotRewrite_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only archive") << 0 << QStringLiteral(u"読み取り専用です");
        QTest::newRow("damaged archive") << 1 << QStringLiteral(u"壊れている");
        QTest::newRow("archive name is a folder") << 2 << QStringLiteral(u"ファイルではありません");
        QTest::newRow("unknown header level") << 3 << QStringLiteral(u"対応していない形式");
    }
    void refusesArchiveItCannotRewrite()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        JournalFolder journal;
        QVERIFY(journal.backUp().ok());
        QByteArray good = readFile(journal.archive());
        switch (kind) {
        case 0:
            QVERIFY(QFile::setPermissions(journal.archive(), QFile::ReadOwner | QFile::ReadGroup));
            break;
        case 1:
            QVERIFY(JournalFolder::writeFile(journal.root(), JournalFolder::ArchiveName, good.left(good.size() - 100)));
            break;
        case 2:
            QVERIFY(QFile::remove(journal.archive()));
            QVERIFY(QDir(journal.root()).mkdir(JournalFolder::ArchiveName));
            break;
        case 3:
            good[20] = 3;
            QVERIFY(JournalFolder::writeFile(journal.root(), JournalFolder::ArchiveName, good));
            break;
        }
        const QByteArray before = readFile(journal.archive());

        const Archiver::Result result = journal.backUp();
        QCOMPARE(result.status, Archiver::Result::Status::Failed);
        QVERIFY2(result.message.contains(JournalFolder::ArchiveName), qPrintable(result.message));
        QVERIFY2(result.message.contains(reason), qPrintable(result.message));
        QCOMPARE(readFile(journal.archive()), before);
        QCOMPARE(QFileInfo(journal.archive()).isDir(), kind == 2);
    }

    // "*" takes every file, but never the archive or a temporary file of
    // an earlier run that did not finish.
    void archiveDoesNotTakeItself()
    {
        QTemporaryDir dir;
        QVERIFY(JournalFolder::writeFile(dir.path(), QStringLiteral("a.txt"), QByteArray("a")));
        QVERIFY(JournalFolder::writeFile(dir.path(), QStringLiteral("Quillory.lzh.Ab12Cd"), QByteArray("half an archive")));
        QVERIFY(JournalFolder::writeFile(dir.path(), QStringLiteral("Quillory.lzh.bak"), QByteArray("a copy")));
        Archiver archiver(dir.path(), &Cp932Name::encode);
        for (int round = 0; round < 2; ++round) {
            const Archiver::Result result = archiver.run(QStringLiteral("a -rx Quillory.lzh *"));
            QVERIFY2(result.ok(), qPrintable(result.message));
        }
        QCOMPARE(membersOf(QDir(dir.path()).filePath(JournalFolder::ArchiveName)).keys(),
                 (QList<QByteArray>{"Quillory.lzh.bak", "a.txt"}));
    }

    void badCommandLines_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("named");
        QTest::newRow("other command") << QStringLiteral("x Quillory.lzh *.txt") << QStringLiteral("x");
        QTest::newRow("other switch") << QStringLiteral("a -r2 Quillory.lzh *.txt") << QStringLiteral("-r2");
        QTest::newRow("no archive") << QStringLiteral("a -rx") << QString();
        QTest::newRow("no pattern") << QStringLiteral("a -rx Quillory.lzh") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void badCommandLines()
    {
        QFETCH(QString, command);
        QFETCH(QString, named);
        QTemporaryDir dir;
        QVERIFY(JournalFolder::writeFile(dir.path(), QStringLiteral("a.txt"), QByteArray("a")));
        Archiver archiver(dir.path(), &Cp932Name::encode);
        const Archiver::Result result = archiver.run(command);
        QCOMPARE(result.status, Archiver::Result::Status::Failed);
        QVERIFY(!result.message.isEmpty());
        QVERIFY2(result.message.contains(named), qPrintable(result.message));
        QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath(JournalFolder::ArchiveName)));
    }

    void progressCountsBytes()
    {
        JournalFolder journal;
        qint64 total = 0;
        for (const QByteArray &data : std::as_const(journal.taken))
            total += data.size();
        QList<Archiver::Progress> seen;
        const Archiver::Result result = journal.backUp([&](const Archiver::Progress &p) {
            seen.append(p);
            return true;
        });
        QVERIFY2(result.ok(), qPrintable(result.message));
        QVERIFY(!seen.isEmpty());
        QSet<QString> files;
        for (qsizetype i = 0; i < seen.size(); ++i) {
            QCOMPARE(seen[i].totalBytes, total);
            QVERIFY(seen[i].doneBytes <= total);
            if (i > 0)
                QVERIFY(seen[i].doneBytes >= seen[i - 1].doneBytes);
            if (!seen[i].currentFile.isEmpty())
                files.insert(seen[i].currentFile);
        }
        QCOMPARE(seen.last().doneBytes, total);
        QCOMPARE(files, QSet<QString>(journal.taken.keyBegin(), journal.taken.keyEnd()));
    }
};

QTEST_GUILESS_MAIN(TestArchiver)
#include "tst_archiver.moc"
