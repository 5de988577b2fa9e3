// The one rule both walkers of the journal keep, on one small journal: the
// backup's scan ("a -rx Quillory.lzh ... *.txt") and the search's listing.
// Links are never followed, special files never opened, dot-folders never
// walked, and a name in code page 932 bytes is taken as it is; the backup
// names everything it leaves out.

#include "archive/Lh5Decoder.h"
#include "archive/LhaMemberWalker.h"
#include "platform/Cp932.h"
#include "search/EntryReader.h"
#include "search/JournalListing.h"
#include "tests/support/Cp932Name.h"
#include "tests/support/EnumNames.h"
#include "tests/support/ReaderCheck.h"
#include "tests/unit/archive/ArchiverRun.h"
#include "tests/unit/archive/BackupJournal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quillory;

namespace {

// What the backup makes of a name in the journal.
enum class Outcome { Packed, LeftOutAsLink, LeftOutAsSpecial, LeftOutAsDotFolder, NotMentioned };

char *toString(Outcome value)
{
    return enumName(value, {{Outcome::Packed, "Packed"},
                            {Outcome::LeftOutAsLink, "LeftOutAsLink"},
                            {Outcome::LeftOutAsSpecial, "LeftOutAsSpecial"},
                            {Outcome::LeftOutAsDotFolder, "LeftOutAsDotFolder"},
                            {Outcome::NotMentioned, "NotMentioned"}});
}

QByteArray sj(const QString &text)
{
    return Cp932::encode(text).value_or(QByteArray());
}

bool writeBytes(const QByteArray &path, const QByteArray &data)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, data.constData(), std::size_t(data.size())) == data.size();
    return ::close(fd) == 0 && ok;
}

const QString Day19 = QStringLiteral(u"2000年11月19日.TXT");
const QString Day20 = QStringLiteral(u"2000年11月20日.TXT"); // named in code page 932 bytes on disk
const QString Day21 = QStringLiteral(u"11月/2000年11月21日.TXT");
const QString OutsideLink = QStringLiteral(u"2000年11月25日.TXT");
const QString Fifo = QStringLiteral(u"2000年11月26日.TXT");
const QString Dangling = QStringLiteral(u"2000年11月27日.TXT");
const QString InsideLink = QStringLiteral("notes.txt");
const QString FolderLink = QStringLiteral(u"12月");
const QString DotFolder = QStringLiteral(".stversions");
const QString NoMatchLink = QStringLiteral("link.md");

// The journal: two entries in the folder itself (one named in code page
// 932 bytes, as copied from the original system), one in a month folder,
// and beside them every kind of name the walk must not take.
class WalkJournal final
{
public:
    WalkJournal()
    {
        const QByteArray root = QFile::encodeName(m_dir.path()) + '/';
        const QByteArray outside = QFile::encodeName(m_outside.path()) + '/';
        m_ok =
            BackupJournal::writeFile(m_dir.path(), Day19, "day 19\r\n")
            && writeBytes(root + sj(Day20), sj(QStringLiteral(u"二十日の日記\r\n")))
            && BackupJournal::writeFile(m_dir.path(), Day21, "day 21\r\n")
            && BackupJournal::writeFile(m_dir.path(), DotFolder + u'/' + QStringLiteral(u"2000年11月22日.TXT"),
                                        "an old version")
            && writeBytes(outside + "secret.txt", "root's secret")
            && ::symlink((outside + "secret.txt").constData(), (root + QFile::encodeName(OutsideLink)).constData()) == 0
            && ::symlink(QFile::encodeName(Day19).constData(), (root + QFile::encodeName(InsideLink)).constData()) == 0
            && ::symlink("11\xe6\x9c\x88", (root + QFile::encodeName(FolderLink)).constData()) == 0
            && ::symlink("nowhere.txt", (root + QFile::encodeName(Dangling)).constData()) == 0
            && ::symlink(QFile::encodeName(Day19).constData(), (root + QFile::encodeName(NoMatchLink)).constData()) == 0
            && ::mkfifo((root + QFile::encodeName(Fifo)).constData(), 0644) == 0;
    }

    // Qt cannot name a file whose name is no UTF-8 to remove it.
    ~WalkJournal() { ::unlink((QFile::encodeName(m_dir.path()) + '/' + sj(Day20)).constData()); }
    WalkJournal(const WalkJournal &) = delete;
    WalkJournal &operator=(const WalkJournal &) = delete;

    bool ok() const { return m_ok; }
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_outside;
    bool m_ok = false;
};

} // namespace

class TestWalkRule final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_journal.emplace();
        QVERIFY(m_journal->ok());
        m_run = ArchiverRun::in(m_journal->root(), BackupJournal::BackUpCommand);
        QVERIFY2(m_run.done(), qPrintable(m_run.failure));
        QFile archive(QDir(m_journal->root()).filePath(BackupJournal::ArchiveName));
        QVERIFY(archive.open(QIODevice::ReadOnly));
        m_archive = archive.readAll();
        const std::atomic<bool> stop{false};
        m_listing = JournalListing::list(m_journal->root(), stop);
        QVERIFY(!m_listing.stopped);
    }

    void backUpAndSearch_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QByteArray>("content"); // what a packed member unpacks to
        QTest::addColumn<bool>("searched"); // the search's listing has it

        QTest::newRow("entry") << Day19 << Outcome::Packed << QByteArray("day 19\r\n") << true;
        QTest::newRow("entry named in code page 932 bytes")
            << Day20 << Outcome::Packed << sj(QStringLiteral(u"二十日の日記\r\n")) << true;
        QTest::newRow("entry in a month folder") << Day21 << Outcome::Packed << QByteArray("day 21\r\n") << true;
        QTest::newRow("link to a file outside") << OutsideLink << Outcome::LeftOutAsLink << QByteArray() << false;
        QTest::newRow("link to a file inside") << InsideLink << Outcome::LeftOutAsLink << QByteArray() << false;
        QTest::newRow("dangling link") << Dangling << Outcome::LeftOutAsLink << QByteArray() << false;
        QTest::newRow("link to a month folder") << FolderLink << Outcome::LeftOutAsLink << QByteArray() << false;
        QTest::newRow("entry through the folder link")
            << FolderLink + QStringLiteral(u"/2000年11月21日.TXT") << Outcome::NotMentioned << QByteArray() << false;
        QTest::newRow("link whose name no pattern takes")
            << NoMatchLink << Outcome::NotMentioned << QByteArray() << false;
        QTest::newRow("fifo") << Fifo << Outcome::LeftOutAsSpecial << QByteArray() << false;
        QTest::newRow("dot-folder") << DotFolder << Outcome::LeftOutAsDotFolder << QByteArray() << false;
        QTest::newRow("entry in the dot-folder")
            << DotFolder + QStringLiteral(u"/2000年11月22日.TXT") << Outcome::NotMentioned << QByteArray() << false;
    }
    void backUpAndSearch()
    {
        QFETCH(QString, path);
        QFETCH(Outcome, outcome);
        QFETCH(QByteArray, content);
        QFETCH(bool, searched);

        // The member by its stored bytes: code page 932 for every name here.
        std::optional<LhaMember> member;
        LhaMemberWalker walker(m_archive);
        while (const std::optional<LhaMember> m = walker.next()) {
            if (m->path == Cp932Name::storedPath(path))
                member = m;
        }
        Outcome got = member ? Outcome::Packed : Outcome::NotMentioned;
        for (const Archiver::LeftOut &left : m_run.result->leftOut) {
            if (left.path != path)
                continue;
            QVERIFY2(!member, "packed and left out at once");
            switch (left.reason) {
            case Archiver::LeftOut::Reason::Link:
                got = Outcome::LeftOutAsLink;
                break;
            case Archiver::LeftOut::Reason::Special:
                got = Outcome::LeftOutAsSpecial;
                break;
            case Archiver::LeftOut::Reason::DotFolder:
                got = Outcome::LeftOutAsDotFolder;
                break;
            case Archiver::LeftOut::Reason::Unreadable:
            case Archiver::LeftOut::Reason::SameName:
                QFAIL(qPrintable(QStringLiteral("left out for another reason: %1").arg(path)));
            }
        }
        QCOMPARE(got, outcome);
        QCOMPARE(m_run.result->added.contains(path), outcome == Outcome::Packed);
        if (member) {
            // Unpacked with the project's own decoder.
            const QByteArray packed =
                m_archive.mid(member->offset + member->totalSize - member->packedSize, member->packedSize);
            QByteArray unpacked;
            if (member->method == "-lh0-") {
                unpacked = packed;
            } else {
                QCOMPARE(member->method, QByteArray("-lh5-"));
                Lh5Decoder decoder;
                QVERIFY(decoder.decode(packed, member->originalSize, [&](QByteArrayView bytes) {
                    unpacked.append(bytes);
                    return true;
                }));
            }
            QCOMPARE(unpacked, content);
            QCOMPARE(member->codePage, LhaMember::CodePage932);
        }

        // The search's listing: the entry by its title, read by its path on disk.
        const QString name = path.sliced(path.lastIndexOf(u'/') + 1);
        const QByteArray title = name.endsWith(QStringLiteral(".TXT")) ? sj(name.chopped(4)) : QByteArray();
        const JournalListing::File *file = nullptr;
        for (const JournalListing::File &f : m_listing.files) {
            if (f.title == title)
                file = &f;
        }
        if (!searched) {
            // Nothing read from that path (the title may be an entry elsewhere).
            QVERIFY(!file || file->path != QFile::encodeName(path));
            QVERIFY(!m_listing.folders.contains(path));
            return;
        }
        QVERIFY(file);
        const std::optional<EntryReader::Read> read =
            EntryReader::read(QFile::encodeName(m_journal->root()) + '/' + file->path);
        QVERIFY(read);
        QCOMPARE(read->bytes, content);
    }

    // Every reader sees the files and only them; the code page 932 name is
    // stored as exactly its bytes.
    void archiveReadsBack()
    {
        QList<ReaderCheck::File> expected{
            {Day19, "day 19\r\n"}, {Day20, sj(QStringLiteral(u"二十日の日記\r\n"))}, {Day21, "day 21\r\n"}};
        const QString why = ReaderCheck::verify(QDir(m_journal->root()).filePath(BackupJournal::ArchiveName), expected);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void cleanupTestCase() { m_journal.reset(); }

private:
    std::optional<WalkJournal> m_journal;
    ArchiverRun m_run;
    QByteArray m_archive;
    JournalListing m_listing;
};

QTEST_GUILESS_MAIN(TestWalkRule)
#include "tst_walkrule.moc"
