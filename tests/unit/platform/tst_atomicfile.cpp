#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Quillory;
using namespace Qt::StringLiterals;

class TestAtomicFile final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replacesAndKeepsPermissions();
    void partWrittenAgainShorter();
    void refusals_data();
    void refusals();
    void lastLook_data();
    void lastLook();
    void whatStandsAtTheName_data();
    void whatStandsAtTheName();
    void newFileModeWhateverTheUmask_data();
    void newFileModeWhateverTheUmask();
    void ownerKeptWhenRootWrites_data();
    void ownerKeptWhenRootWrites();
    void extendedAttributesKept();
    void survivesAPowerCut_data();
    void survivesAPowerCut();
};

namespace {

// What stands at the path in place of a file that may be replaced.
enum class Blocker { ReadOnlyFile, Folder, Fifo, MissingFolder };

// What stands at the name before a write that replaces it.
enum class NameKind { Nothing, File0640, LinkInside, LinkOutside, LinkToFolder, DanglingLink, HardLink };

// The mode bits of what stands at the path itself; -1 when nothing does.
int modeAt(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

bool isPlainFile(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : "<missing>"_ba;
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

void TestAtomicFile::replacesAndKeepsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"entry.TXT"_s);
    QVERIFY(AtomicFile::write(path, "first"));
    QCOMPARE(contents(path), "first"_ba);
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, mode));
    QVERIFY(AtomicFile::write(path, "second, longer"));
    QCOMPARE(contents(path), "second, longer"_ba);
    // The "user" bits repeat the owner's for the file's owner; compare the rest.
    QCOMPARE(QFile::permissions(path) & ~QFileDevice::Permissions(0x0F00), mode);
    QVERIFY(AtomicFile::write(path, QByteArrayView()));
    QCOMPARE(contents(path), QByteArray());
    // Nothing is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"entry.TXT"_s});
}

// A writer that goes back, writes a part again shorter and cuts the rest
// (the archive's header and data of a member that did not pack) gets
// exactly those bytes in place of the old file.
void TestAtomicFile::partWrittenAgainShorter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Quillory.lzh"_s);
    put(path, "the old archive");
    AtomicFile file(path);
    QVERIFY(file.open());
    QIODevice *out = file.device();
    QCOMPARE(out->write("head:packed-long-data"), qint64(21));
    QVERIFY(out->seek(5));
    QCOMPARE(out->write("raw"), qint64(3));
    QVERIFY(file.resize(out->pos()));
    QCOMPARE(out->write("|next"), qint64(5));
    QCOMPARE(contents(path), "the old archive"_ba);
    QVERIFY(file.commit());
    QCOMPARE(contents(path), "head:raw|next"_ba);
}

void TestAtomicFile::refusals_data()
{
    QTest::addColumn<Blocker>("blocker");
    QTest::newRow("read-only file") << Blocker::ReadOnlyFile;
    QTest::newRow("a folder") << Blocker::Folder;
    QTest::newRow("a pipe") << Blocker::Fifo;
    QTest::newRow("missing folder") << Blocker::MissingFolder;
}

void TestAtomicFile::refusals()
{
    QFETCH(Blocker, blocker);
    QTemporaryDir dir;
    QString path = dir.filePath(u"entry.TXT"_s);
    switch (blocker) {
    case Blocker::ReadOnlyFile:
        put(path, "old");
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        break;
    case Blocker::Folder:
        QVERIFY(QDir(dir.path()).mkdir(u"entry.TXT"_s));
        break;
    case Blocker::Fifo:
        // Opened, it would wait for a writer and hold the test up for good.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Blocker::MissingFolder:
        path = dir.filePath(u"no/entry.TXT"_s);
        break;
    default:
        QFAIL("a blocker this test does not know");
    }
    QString why;
    QVERIFY(!AtomicFile::write(path, "new", &why));
    QVERIFY(!why.isEmpty());
    if (blocker == Blocker::ReadOnlyFile)
        QCOMPARE(contents(path), "old"_ba);
    if (blocker == Blocker::ReadOnlyFile)
        QCOMPARE(modeAt(path), 0400);
    if (blocker == Blocker::Folder)
        QVERIFY(QFileInfo(path).isDir());
    if (blocker == Blocker::Fifo) {
        struct stat info = {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
    }
    // Nothing is left beside it.
    const QStringList expected = blocker == Blocker::MissingFolder ? QStringList() : QStringList{u"entry.TXT"_s};
    QCOMPARE(namesIn(dir.path()), expected);
}

void TestAtomicFile::lastLook_data()
{
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<AtomicFile::Outcome>("outcome");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("still wanted") << true << AtomicFile::Outcome::Written << "new bytes"_ba;
    QTest::newRow("declined") << false << AtomicFile::Outcome::Declined << "old"_ba;
}

void TestAtomicFile::lastLook()
{
    QFETCH(bool, wanted);
    QFETCH(AtomicFile::Outcome, outcome);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"entry.TXT"_s);
    put(path, "old");
    // The look comes before the replace, and only once.
    QList<QByteArray> atTheLook;
    const AtomicFile::Outcome got = AtomicFile::writeIf(path, "new bytes", [&] {
        atTheLook.append(contents(path));
        return wanted;
    });
    QCOMPARE(got, outcome);
    QCOMPARE(atTheLook, QList<QByteArray>{"old"_ba});
    QCOMPARE(contents(path), after);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"entry.TXT"_s});
}

void TestAtomicFile::whatStandsAtTheName_data()
{
    QTest::addColumn<NameKind>("kind");
    QTest::addColumn<int>("mode"); // of the name afterwards
    QTest::addColumn<bool>("replacedLink");
    QTest::newRow("nothing: a new file") << NameKind::Nothing << 0600 << false;
    QTest::newRow("a file of mode 0640") << NameKind::File0640 << 0640 << false;
    QTest::newRow("link to a file in the folder") << NameKind::LinkInside << 0600 << true;
    QTest::newRow("link to a file elsewhere") << NameKind::LinkOutside << 0600 << true;
    QTest::newRow("link to a folder") << NameKind::LinkToFolder << 0600 << true;
    QTest::newRow("dangling link") << NameKind::DanglingLink << 0600 << true;
    QTest::newRow("hard link") << NameKind::HardLink << 0644 << false;
}

// Whatever file or link stands at the name, the name ends up a plain file
// with the new bytes, and nothing a link or another name leads to changes.
void TestAtomicFile::whatStandsAtTheName()
{
    QFETCH(NameKind, kind);
    QFETCH(int, mode);
    QFETCH(bool, replacedLink);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString path = dir.filePath(u"Quillory.ini"_s);
    const QByteArray name = QFile::encodeName(path);
    // What a link or the other name leads to, and what must stay there.
    QString other;
    QStringList left{u"Quillory.ini"_s};
    switch (kind) {
    case NameKind::Nothing:
        break;
    case NameKind::File0640:
        put(path, "old");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        break;
    case NameKind::LinkInside:
        other = dir.filePath(u"target.TXT"_s);
        left.append(u"target.TXT"_s);
        QCOMPARE(::symlink("target.TXT", name.constData()), 0);
        break;
    case NameKind::LinkOutside:
        other = elsewhere.filePath(u".bashrc"_s);
        QCOMPARE(::symlink(QFile::encodeName(other).constData(), name.constData()), 0);
        break;
    case NameKind::LinkToFolder:
        QCOMPARE(::symlink(QFile::encodeName(elsewhere.path()).constData(), name.constData()), 0);
        break;
    case NameKind::DanglingLink:
        other = elsewhere.filePath(u"made-here"_s);
        QCOMPARE(::symlink(QFile::encodeName(other).constData(), name.constData()), 0);
        break;
    case NameKind::HardLink:
        other = dir.filePath(u"second name"_s);
        put(path, "old");
        QCOMPARE(::chmod(name.constData(), 0644), 0);
        QCOMPARE(::link(name.constData(), QFile::encodeName(other).constData()), 0);
        left.append(u"second name"_s);
        break;
    }
    if (kind != NameKind::DanglingLink && !other.isEmpty() && kind != NameKind::HardLink) {
        put(other, "theirs");
        QCOMPARE(::chmod(QFile::encodeName(other).constData(), 0644), 0);
    }

    bool replaced = !replacedLink;
    QString why;
    QVERIFY2(AtomicFile::write(path, "new bytes", &why, &replaced), qPrintable(why));
    QCOMPARE(replaced, replacedLink);
    QVERIFY(isPlainFile(path));
    QCOMPARE(contents(path), "new bytes"_ba);
    QCOMPARE(modeAt(path), mode);
    left.sort();
    QCOMPARE(namesIn(dir.path()), left);
    switch (kind) {
    case NameKind::LinkInside:
    case NameKind::LinkOutside:
        QCOMPARE(contents(other), "theirs"_ba);
        QCOMPARE(modeAt(other), 0644);
        break;
    case NameKind::HardLink:
        QCOMPARE(contents(other), "old"_ba);
        QCOMPARE(modeAt(other), 0644);
        break;
    case NameKind::DanglingLink:
        QCOMPARE(modeAt(other), -1);
        break;
    case NameKind::LinkToFolder:
        QCOMPARE(namesIn(elsewhere.path()), QStringList());
        break;
    case NameKind::Nothing:
    case NameKind::File0640:
        break;
    }
}

void TestAtomicFile::newFileModeWhateverTheUmask_data()
{
    QTest::addColumn<int>("umask");
    QTest::newRow("umask 0022") << 0022;
    QTest::newRow("umask 0077") << 0077;
    QTest::newRow("umask 0000") << 0000;
}

// Journal files are private to their person, whatever the umask asks.
void TestAtomicFile::newFileModeWhateverTheUmask()
{
    QFETCH(int, umask);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Quillory.qix"_s);
    const mode_t before = ::umask(mode_t(umask));
    const bool written = AtomicFile::write(path, "2000年\r\n");
    ::umask(before);
    QVERIFY(written);
    QCOMPARE(modeAt(path), 0600);
}

void TestAtomicFile::ownerKeptWhenRootWrites_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("the person's file") << true;
    QTest::newRow("a new file in the person's folder") << false;
}

// Root saving in a person's journal leaves files the person's next run can
// replace: an existing file's owner, group and mode stay, a new one gets
// the folder's owner and group.
void TestAtomicFile::ownerKeptWhenRootWrites()
{
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    QFETCH(bool, existing);
    constexpr uid_t Person = 65534;
    constexpr gid_t Group = 65534;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Quillory.qix"_s);
    const QByteArray name = QFile::encodeName(path);
    if (existing) {
        put(path, "old");
        QCOMPARE(::chown(name.constData(), Person, Group), 0);
        QCOMPARE(::chmod(name.constData(), 0640), 0);
    } else {
        QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), Person, Group), 0);
    }
    QVERIFY(AtomicFile::write(path, "new bytes"));
    struct stat info = {};
    QCOMPARE(::lstat(name.constData(), &info), 0);
    QCOMPARE(info.st_uid, Person);
    QCOMPARE(info.st_gid, Group);
    QCOMPARE(int(info.st_mode & 07777), existing ? 0640 : 0600);
    QCOMPARE(contents(path), "new bytes"_ba);
}

void TestAtomicFile::extendedAttributesKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"entry.TXT"_s);
    const QByteArray name = QFile::encodeName(path);
    put(path, "old");
    const QByteArray value = "kept, \0 and all"_ba;
    if (::setxattr(name.constData(), "user.quillory.test", value.constData(), size_t(value.size()), 0) != 0)
        QSKIP(qPrintable(u"the file system takes no user attributes: "_s + qt_error_string(errno)));
    QVERIFY(AtomicFile::write(path, "new bytes"));
    QCOMPARE(contents(path), "new bytes"_ba);
    QByteArray got(64, '\0');
    const ssize_t size = ::getxattr(name.constData(), "user.quillory.test", got.data(), size_t(got.size()));
    QVERIFY2(size >= 0, qPrintable(qt_error_string(errno)));
    got.truncate(size);
    QCOMPARE(got, value);
}

// What a power cut leaves depends on the order the system was told: the new
// bytes synced, then the rename, then the folder that holds the rename
// synced, all before the save says it is done. Read from the system calls
// of a real save, under strace.
void TestAtomicFile::survivesAPowerCut_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a file replaced") << false << QStringList{u"new bytes synced"_s, u"renamed"_s, u"folder synced"_s};
    // Kept under one of its names: the new folder holds it before the old
    // one lets it go.
    QTest::newRow("a file moved to another folder")
        << true << QStringList{u"renamed"_s, u"new folder synced"_s, u"folder synced"_s};
}

void TestAtomicFile::survivesAPowerCut()
{
    QFETCH(bool, move);
    QFETCH(QStringList, expected);
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (strace.isEmpty())
        QSKIP("strace is missing: ./test installs it");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"entry.TXT"_s);
    put(path, "old");
    QVERIFY(QDir(dir.path()).mkdir(u"aside"_s));
    const QString target = dir.filePath(u"aside/entry.TXT"_s);
    const QString log = dir.filePath(u"calls"_s);
    QProcess save;
    // The leak checker of a sanitized build cannot run under a tracer; the
    // same writer is checked for leaks by the rest of this test.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ASAN_OPTIONS"_s, environment.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
    save.setProcessEnvironment(environment);
    QStringList arguments{u"-f"_s,
                          u"-qq"_s,
                          u"-e"_s,
                          u"trace=open,openat,fsync,fdatasync,rename,renameat,renameat2"_s,
                          u"-o"_s,
                          log,
                          QStringLiteral(QUILLORY_SAVE_ONCE)};
    arguments += move ? QStringList{u"--move"_s, path, target} : QStringList{path, u"new"_s};
    save.start(strace, arguments);
    QVERIFY(save.waitForFinished(30000));
    if (save.exitCode() != 0 && !QFile::exists(log))
        QSKIP(qPrintable(u"strace cannot trace here: "_s + QString::fromLocal8Bit(save.readAllStandardError())));
    QCOMPARE(save.exitCode(), 0);
    QCOMPARE(contents(move ? target : path), move ? "old"_ba : "new"_ba);

    QFile calls(log);
    QVERIFY(calls.open(QIODevice::ReadOnly));
    // The steps as they happened: which descriptor is the temporary file
    // and which a folder, and when each was synced.
    const QString folder = QFileInfo(path).absolutePath();
    const QString newFolder = QFileInfo(target).absolutePath();
    const QRegularExpression opened(uR"re(open(?:at)?\((?:AT_FDCWD, )?"([^"]*)".*\) = (\d+))re"_s);
    const QRegularExpression synced(uR"re(f(?:data)?sync\((\d+)\) += 0)re"_s);
    const QRegularExpression renamed(uR"re(rename(?:at2?)?\(.*"([^"]*)",.*"([^"]*)".*\) = 0)re"_s);
    QHash<QString, QString> pathOf; // descriptor -> path, as last opened
    QStringList steps;
    for (const QString &line : QString::fromUtf8(calls.readAll()).split(u'\n')) {
        if (const QRegularExpressionMatch m = opened.match(line); m.hasMatch()) {
            pathOf[m.captured(2)] = m.captured(1);
        } else if (const QRegularExpressionMatch m = synced.match(line); m.hasMatch()) {
            const QString what = pathOf.value(m.captured(1));
            steps.append(what == folder                 ? u"folder synced"_s
                         : what == newFolder            ? u"new folder synced"_s
                         : what.startsWith(path + u'.') ? u"new bytes synced"_s
                                                        : u"synced "_s + what);
        } else if (const QRegularExpressionMatch m = renamed.match(line); m.hasMatch()) {
            const bool replaced = m.captured(2) == path && m.captured(1).startsWith(path + u'.');
            const bool moved = m.captured(1) == path && m.captured(2) == target;
            steps.append(replaced || moved ? u"renamed"_s : u"renamed "_s + line);
        }
    }
    QCOMPARE(steps, expected);
}

QTEST_APPLESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
