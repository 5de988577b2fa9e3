// Trials of a full disk: each writer replaces a file of random size on a
// "disk" (a file size limit in a forked child) that takes a random number
// of bytes fewer than the new file needs. Prints, per writer, the trials,
// the refusals reported, the old files damaged, the bytes lost and the
// temporary files left behind. Every figure but the first two should be 0.
//
//   bench/bench_fulldisk [trials per writer, default 200]

#include "archive/Archiver.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SeededRandom.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace Quillory;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot prepare %s", qPrintable(path));
}

int fileCount(const QString &folder)
{
    int n = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

struct Figures
{
    int trials = 0;
    int refused = 0;
    int claimedSuccess = 0;
    int damaged = 0;
    qint64 bytesLost = 0;
    int leftBehind = 0;
    int crashed = 0;
    qint64 nanoseconds = 0;
};

// One writer: prepares the folder (returns the file that must survive and
// the size of the new file), then writes in the child (true: it said done).
struct Writer
{
    const char *name;
    std::function<QString(const QString &folder, SeededRandom &, qsizetype size)> prepare;
    std::function<bool(const QString &folder)> write;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int trials = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    SeededRandom random;

    QByteArray atomicBytes;
    const Writer writers[] = {
        {"atomic file",
         [&](const QString &folder, SeededRandom &r, qsizetype size) {
             put(folder + QStringLiteral("/file.bin"), r.printable(64));
             atomicBytes = r.printable(size);
             return folder + QStringLiteral("/file.bin");
         },
         [&](const QString &folder) { return AtomicFile::write(folder + QStringLiteral("/file.bin"), atomicBytes); }},
        {"settings",
         [](const QString &folder, SeededRandom &r, qsizetype size) {
             put(folder + QStringLiteral("/Quillory.ini"), "[Input]\r\n112=" + r.printable(size) + "\r\n");
             return folder + QStringLiteral("/Quillory.ini");
         },
         [](const QString &folder) {
             try {
                 IniFile(folder + QStringLiteral("/Quillory.ini")).writeInteger("Memo", "FontSize", 12);
                 return true;
             } catch (const AppError &) {
                 return false;
             }
         }},
        {"backup archive",
         [](const QString &folder, SeededRandom &r, qsizetype size) {
             put(folder + QStringLiteral("/old.txt"), r.printable(100));
             Archiver first(folder, [](QStringView n) { return Cp932::encode(n); });
             try {
                 first.run(QStringLiteral("a Quillory.lzh *.txt"));
             } catch (const AppError &failure) {
                 qFatal("cannot make the first archive: %s", qPrintable(failure.message()));
             }
             put(folder + QStringLiteral("/new.txt"), r.bytes(size));
             return folder + QStringLiteral("/Quillory.lzh");
         },
         [](const QString &folder) {
             Archiver again(folder, [](QStringView n) { return Cp932::encode(n); });
             try {
                 again.run(QStringLiteral("a Quillory.lzh *.txt"));
                 return true;
             } catch (const AppError &) {
                 return false;
             }
         }},
    };

    std::printf("%-16s %7s %8s %8s %8s %11s %7s %8s %10s\n", "writer", "trials", "refused", "claimed", "damaged",
                "bytes lost", "left", "crashed", "ms/trial");
    int badTotal = 0;
    for (const Writer &writer : writers) {
        Figures f;
        for (int t = 0; t < trials; ++t) {
            QTemporaryDir dir;
            const qsizetype size = 16 + random.bounded(100000);
            const QString target = writer.prepare(dir.path(), random, size);
            const QByteArray old = readAll(target);
            const int filesBefore = fileCount(dir.path());
            // The disk takes anything from nothing to one byte less than
            // the new file needs (which is at least `size` bytes).
            const qint64 limit = random.bounded(quint32(size));
            QElapsedTimer timer;
            timer.start();
            const std::optional<int> status =
                runWithFileSizeLimit(limit, [&] { return writer.write(dir.path()) ? 1 : 0; });
            f.nanoseconds += timer.nsecsElapsed();
            ++f.trials;
            if (!status) {
                ++f.crashed;
                continue;
            }
            if (*status == 0)
                ++f.refused;
            else
                ++f.claimedSuccess;
            const QByteArray now = readAll(target);
            if (now != old) {
                ++f.damaged;
                qsizetype same = 0;
                while (same < qMin(now.size(), old.size()) && now[same] == old[same])
                    ++same;
                f.bytesLost += old.size() - same;
            }
            f.leftBehind += qMax(0, fileCount(dir.path()) - filesBefore);
        }
        std::printf("%-16s %7d %8d %8d %8d %11lld %7d %8d %10.2f\n", writer.name, f.trials, f.refused, f.claimedSuccess,
                    f.damaged, static_cast<long long>(f.bytesLost), f.leftBehind, f.crashed,
                    double(f.nanoseconds) / 1e6 / f.trials);
        badTotal += f.claimedSuccess + f.damaged + f.leftBehind + f.crashed;
    }
    std::printf("%s\n", badTotal == 0 ? "no file lost a byte" : "FILES WERE DAMAGED");
    return badTotal == 0 ? 0 : 1;
}
