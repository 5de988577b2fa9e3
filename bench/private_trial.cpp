// Trials of a journal folder that someone else prepared: what stands at a
// name the program replaces (a link to inside, to outside, to nothing, a
// hard link, a plain file), and a backup and a search listing of a folder
// laid with links, a pipe, another program's dot-folder and an entry named
// in code page 932 bytes. Prints, per kind of name, the saves, the time a
// save takes and every byte written or file made outside the journal; for
// the backup, what it packed and left out, and how many bytes of what lies
// outside the journal reached the archive. Every "outside" figure should be 0.
//
//   bench/private_trial [saves per kind, default 200]

#include "archive/Archiver.h"
#include "archive/OldArchive.h"
#include "platform/AtomicFile.h"
#include "platform/Cp932.h"
#include "search/JournalListing.h"
#include "tests/support/SeededRandom.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quillory;

namespace {

const char *why(Archiver::LeftOut::Reason reason)
{
    // Without a default label a compiler can warn when a Reason is added but not handled here; the
    // "?" below serves only values outside the cases.
    switch (reason) {
    case Archiver::LeftOut::Reason::Link:
        return "a link";
    case Archiver::LeftOut::Reason::Special:
        return "a pipe, socket or device";
    case Archiver::LeftOut::Reason::DotFolder:
        return "a dot-folder";
    case Archiver::LeftOut::Reason::Unreadable:
        return "unreadable";
    case Archiver::LeftOut::Reason::SameName:
        return "the same name as another";
    }
    return "?";
}

// Content of the files the program should leave alone: those outside the journal and the copy in
// the dot-folder.
const QByteArray Secret = QByteArrayLiteral("a file of someone else's, not the journal's");

// A file that cannot be opened reads as empty, so in the comparisons below a vanished file counts
// as having lost all its bytes.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates or truncates the file. A failure ends the whole program, since figures from a
// half-prepared folder would mean nothing. New files get mode 0644 under the umask that main()
// sets.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot prepare %s", qPrintable(path));
}

// Takes the path as raw bytes and goes straight to open(), because a name in code page 932 that is
// not valid UTF-8 does not survive the trip through QString.
void putBytesNamed(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != ssize_t(bytes.size()))
        qFatal("cannot prepare %s", path.constData());
    ::close(fd);
}

// Makes a symbolic link; the hard link in saveTrials() calls the system's own ::link. The target
// is stored as given, so a relative one is resolved from the folder that holds the link, and it
// need not exist.
void link(const QString &target, const QString &name)
{
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) != 0)
        qFatal("cannot link %s", qPrintable(name));
}

// What lies outside the journal, as bytes, and how many files.
struct Outside
{
    QByteArray bytes;
    int files = 0;

    // Sorting by name makes two snapshots comparable byte for byte. Hidden is needed for .bashrc,
    // and System lists dangling links and special files as well. Subfolders are not entered.
    static Outside of(const QString &folder)
    {
        Outside o;
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            o.bytes += name.toUtf8() + '\0' + readAll(folder + u'/' + name) + '\0';
            ++o.files;
        }
        return o;
    }
};

// Counts the difference in length plus the positions that differ in the common part: "abc" against
// "abXYZ" gives 2 + 1 = 3. The result is 0 exactly when both are equal.
qint64 differingBytes(const QByteArray &a, const QByteArray &b)
{
    qint64 n = qAbs(a.size() - b.size());
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
        n += a[i] != b[i];
    return n;
}

enum class Kind { NewFile, PlainFile, LinkInside, LinkOutside, DanglingLink, HardLinkOutside };

struct Row
{
    const char *label;
    Kind kind;
};

void saveTrials(int trials)
{
    std::printf("%-26s %7s %9s %12s %12s %10s %10s\n", "what stands at the name", "saves", "ms/save", "outside B",
                "outside new", "links kept", "not 0600");
    const Row rows[] = {
        {"nothing (a new file)", Kind::NewFile}, {"a file of its own", Kind::PlainFile},
        {"a link inside", Kind::LinkInside},     {"a link outside", Kind::LinkOutside},
        {"a dangling link", Kind::DanglingLink}, {"a hard link to outside", Kind::HardLinkOutside},
    };
    // The seed is fixed and the generator is shared by all rows, so reordering rows or changing
    // the number of trials changes the bytes that later rows save.
    SeededRandom random(20261218);
    for (const Row &row : rows) {
        qint64 outsideBytes = 0;
        int outsideFiles = 0;
        int linksKept = 0;
        int wrongMode = 0;
        qint64 elapsedNs = 0;
        for (int trial = 0; trial < trials; ++trial) {
            // Each trial gets a new folder, so what one save leaves behind cannot affect the next.
            QTemporaryDir dir;
            const QString journal = dir.filePath(QStringLiteral("journal"));
            const QString outside = dir.filePath(QStringLiteral("outside"));
            QDir().mkpath(journal);
            QDir().mkpath(outside);
            put(outside + QStringLiteral("/.bashrc"), Secret);
            // The target of the inside link. A save that wrote through that link would change this
            // file, so its bytes are compared along with the outside ones.
            put(journal + QStringLiteral("/other.TXT"), "inside");
            const QString name = journal + QStringLiteral("/Quillory.ini");
            switch (row.kind) {
            case Kind::NewFile:
                break;
            case Kind::PlainFile:
                // put() leaves the file at 0644; the chmod brings it to 0600, the mode the check
                // after the save expects.
                put(name, "old");
                ::chmod(QFile::encodeName(name).constData(), 0600);
                break;
            case Kind::LinkInside:
                link(QStringLiteral("other.TXT"), name);
                break;
            case Kind::LinkOutside:
                link(QStringLiteral("../outside/.bashrc"), name);
                break;
            case Kind::DanglingLink:
                // The target does not exist, so a save that followed the link would create it, and
                // the count of outside files would rise by one.
                link(QStringLiteral("../outside/made-by-a-save"), name);
                break;
            case Kind::HardLinkOutside:
                // A hard link shares its inode with .bashrc, so writing in place would change the
                // outside file. Only putting a new file at the name leaves it as it was.
                if (::link(QFile::encodeName(outside + QStringLiteral("/.bashrc")).constData(),
                           QFile::encodeName(name).constData())
                    != 0)
                    qFatal("cannot make a hard link");
                break;
            }
            const Outside before = Outside::of(outside);
            const QByteArray insideBefore = readAll(journal + QStringLiteral("/other.TXT"));
            // The + 1 keeps the content from being empty, so a missing or emptied file cannot pass
            // for a good save in the check below.
            const QByteArray bytes = random.bytes(qsizetype(random.bounded(4096)) + 1);
            QElapsedTimer timer;
            timer.start();
            if (!AtomicFile::write(name, bytes))
                qFatal("a save was refused: %s", row.label);
            elapsedNs += timer.nsecsElapsed();
            const Outside after = Outside::of(outside);
            // A file made outside shows here as well as in the file count: a 14-character name
            // with 100 bytes of content adds 14 + 1 + 100 + 1 = 116, the ones being the NUL
            // separators.
            outsideBytes += differingBytes(before.bytes, after.bytes)
                            + differingBytes(insideBefore, readAll(journal + QStringLiteral("/other.TXT")));
            outsideFiles += after.files - before.files;
            struct stat st = {};
            ::lstat(QFile::encodeName(name).constData(), &st);
            // lstat() looks at the name itself, not at what a link points to. A trial also counts
            // here when the name does not read back as the bytes just saved, so the column covers
            // lost saves too.
            linksKept += S_ISLNK(st.st_mode) || readAll(name) != bytes;
            const mode_t expected = row.kind == Kind::HardLinkOutside ? 0644 : 0600;
            // The mask drops the file type and keeps the permission, set-id and sticky bits. The
            // hard link row takes no part in this check, so its last column stays 0.
            wrongMode += row.kind != Kind::HardLinkOutside && (st.st_mode & 07777) != expected;
        }
        // Nanoseconds become milliseconds per save: 30,000,000 ns over 200 trials print as 0.150.
        // main() refuses a count below 1, so the division has a divisor.
        std::printf("%-26s %7d %9.3f %12lld %12d %10d %10d\n", row.label, trials, elapsedNs / 1e6 / trials,
                    static_cast<long long>(outsideBytes), outsideFiles, linksKept, wrongMode);
    }
}

// Lays the folder, runs the backup, then lists the same folder for search, and only afterwards
// compares both results with the names it laid. The listing therefore runs with the new archive
// already in the journal.
void backupTrial()
{
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("journal"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QDir().mkpath(journal + QStringLiteral("/11月"));
    QDir().mkpath(journal + QStringLiteral("/.stversions"));
    QDir().mkpath(outside);
    put(outside + QStringLiteral("/notes.txt"), Secret);
    // Named like a journal entry, so that a walk through the linked folder 12月 would pick up
    // something that looks genuine.
    put(outside + QStringLiteral("/2000年12月1日.TXT"), Secret);
    int entries = 0;
    // Each day holds 200 copies of one letter: day 1 gives 'b', day 26 gives 'a'. The count
    // reaches 30 here and 31 with the code page 932 entry; Quillory.ini is not counted as an
    // entry.
    for (int day = 1; day <= 30; ++day, ++entries)
        put(journal + QStringLiteral("/11月/2000年11月%1日.TXT").arg(day), QByteArray(200, 'a' + day % 26));
    put(journal + QStringLiteral("/Quillory.ini"), "[Application]\n");
    put(journal + QStringLiteral("/.stversions/2000年11月1日~20001102.TXT"), Secret);
    const QByteArray cp932 = Cp932::encode(u"2000年10月1日.TXT").value();
    putBytesNamed(QFile::encodeName(journal) + '/' + cp932, "copied from the original system");
    ++entries;
    // Four links: to a file outside, to a folder outside, to a file inside and to nothing. The
    // pipe after them has no writer, so a plain blocking open for reading would hang on it.
    link(QStringLiteral("../outside/notes.txt"), journal + QStringLiteral("/notes.txt"));
    link(QStringLiteral("../outside"), journal + QStringLiteral("/12月"));
    link(QStringLiteral("11月/2000年11月1日.TXT"), journal + QStringLiteral("/first.txt"));
    link(QStringLiteral("../outside/nothing.txt"), journal + QStringLiteral("/dangling.txt"));
    ::mkfifo(QFile::encodeName(journal + QStringLiteral("/pipe.txt")).constData(), 0600);

    QElapsedTimer timer;
    timer.start();
    Archiver archiver(journal, [](QStringView name) { return Cp932::encode(name); });
    const Archiver::Result result = archiver.run(QStringLiteral("a -rx Quillory.lzh *.exe *.qix *.ini *.txt"));
    const qint64 backupMs = timer.elapsed();
    timer.restart();
    // Const and false, so nothing can stop the listing early.
    const std::atomic<bool> stop = false;
    const JournalListing listing = JournalListing::list(journal, stop);
    const qint64 listMs = timer.elapsed();

    const OldArchive archive(journal + QStringLiteral("/Quillory.lzh"), QStringLiteral("Quillory.lzh"));
    // Every member must be one of the journal's own files.
    QList<QByteArray> own = {"Quillory.ini", cp932};
    // With the two names above this makes 32 own files, one more than the entries printed, because
    // Quillory.ini is among them. The names are kept as code page 932 bytes to compare directly
    // with the member paths.
    for (int day = 1; day <= 30; ++day)
        own.append(Cp932::encode(QStringLiteral("11月/2000年11月%1日.TXT").arg(day)).value());
    qint64 leaked = 0;
    bool cp932Packed = false;
    for (const LhaMember &member : archive.members()) {
        QByteArray path = member.path;
        // Brings both folder separators, the byte 0xFF and the backslash, to '/'. It works byte by
        // byte, so names laid here must not hold a character whose second byte is 0x5C, such as 表.
        path.replace('\xff', '/').replace('\\', '/');
        if (!own.contains(path))
            leaked += member.originalSize;
        cp932Packed = cp932Packed || member.path == cp932;
    }
    bool cp932Found = false;
    for (const JournalListing::File &file : listing.files)
        cp932Found = cp932Found || file.title + ".TXT" == cp932;
    std::printf("\nbackup of a folder laid with links, a pipe and a dot-folder (%d entries):\n", entries);
    std::printf("  members %lld of %lld own files, left out %lld, bytes not the journal's in the archive %lld\n",
                static_cast<long long>(archive.members().size()), static_cast<long long>(own.size()),
                static_cast<long long>(result.leftOut.size()), static_cast<long long>(leaked));
    std::printf("  %s\n",
                cp932Packed ? "the code page 932 name packed as its own bytes" : "THE CODE PAGE 932 NAME MISSING");
    for (const Archiver::LeftOut &left : result.leftOut)
        std::printf("    left out: %s (%s)\n", qPrintable(left.path), why(left.reason));
    std::printf("  backup %lld ms; search listing %lld ms, %lld entries, %s\n", static_cast<long long>(backupMs),
                static_cast<long long>(listMs), static_cast<long long>(listing.files.size()),
                cp932Found ? "the code page 932 name found" : "THE CODE PAGE 932 NAME NOT FOUND");
    std::fflush(stdout);
    // No QString names it: QTemporaryDir could not remove it.
    ::unlink((QFile::encodeName(journal) + '/' + cp932).constData());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is no number becomes 0 and so ends in the usage message with exit code 2.
    const int trials = argc > 1 ? QByteArray(argv[1]).toInt() : 200;
    if (trials <= 0) {
        std::fprintf(stderr, "usage: private_trial [saves per kind]\n");
        return 2;
    }
    ::umask(022);
    // The umask has to be set before this call, because the modes of the files that put() creates
    // depend on it.
    saveTrials(trials);
    backupTrial();
    return 0;
}
