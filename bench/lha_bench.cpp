// Side by side: our LHA writer (through the back-up archiver) and jlha's
// `lha a` on the same inputs, a few MiB of English text and of code page
// 932 Japanese text made here from a fixed seed. Prints archive sizes,
// wall times and their ratios; passes or fails on nothing.
//
//   lha_bench [MiB per input, default 5] [runs, default 3]

#include "archive/Archiver.h"
#include "archive/LhaMemberWalker.h"
#include "bench/BenchText.h"
#include "platform/AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Quillory;

namespace {

// Handed to Archiver as its name encoder. A name with a character that windows-31j cannot hold
// gives nullopt, not bytes with a substitute character in them.
std::optional<QByteArray> encodeName(QStringView name)
{
    QStringEncoder encoder("windows-31j");
    // encode() returns a lazy object, and the encoding runs when it is converted to QByteArray.
    // With auto here, hasError() below would be asked before any work was done.
    QByteArray bytes = encoder.encode(name);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    // The order matters: a failed open or a short write stops the chain before commit(), and
    // without commit() QSaveFile leaves nothing under the final name.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// Looks at the first member only, which is enough because each archive here is made from a single
// input. An archive that cannot be opened or has no member gives "?".
QByteArray methodOf(const QString &archivePath)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    const QByteArray bytes = file.readAll();
    const std::optional<LhaMember> member = LhaMemberWalker(bytes).next();
    return member ? member->method : QByteArray("?");
}

// A default Figures is what a failed writer returns: -1 bytes, 0 seconds and an empty method.
struct Figures
{
    qint64 bytes = -1;
    double seconds = 0;
    QByteArray method;
};

Figures ours(const QString &dir, const QString &input, const QString &archive, int runs)
{
    Figures best;
    for (int r = 0; r < runs; ++r) {
        // The old archive goes before each run, so every run creates one from nothing and does not
        // add to the last. This and the Archiver's construction stay outside the timed part.
        QFile::remove(QDir(dir).filePath(archive));
        Archiver archiver(dir, &encodeName);
        QElapsedTimer timer;
        timer.start();
        try {
            archiver.run(QStringList{QStringLiteral("a"), archive, input});
        } catch (const AppError &failure) {
            std::fprintf(stderr, "our archiver failed: %s\n", qPrintable(failure.message()));
            // One failing run discards the times of the earlier ones too.
            return {};
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        // best.seconds starts at 0, which no measured time would beat, so the first run is taken
        // unconditionally.
        if (r == 0 || seconds < best.seconds)
            best.seconds = seconds;
    }
    // Size and method come from the archive the last run left, whichever run was fastest.
    best.bytes = QFileInfo(QDir(dir).filePath(archive)).size();
    best.method = methodOf(QDir(dir).filePath(archive));
    return best;
}

// Same procedure as ours(), but through a child process, so the time also includes starting the
// program and waiting for it to exit.
Figures jlha(const QString &program, const QString &dir, const QString &input, const QString &archive, int runs)
{
    Figures best;
    for (int r = 0; r < runs; ++r) {
        QFile::remove(QDir(dir).filePath(archive));
        QProcess process;
        process.setWorkingDirectory(dir);
        // Merged, so that readAll() in the failure message returns what the program wrote to
        // either stream.
        process.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        process.start(program, {QStringLiteral("a"), archive, input});
        // -1 waits without limit; the default limit of 30 seconds could cut off a large input.
        process.waitForFinished(-1);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            std::fprintf(stderr, "lha a failed: %s\n", process.readAll().constData());
            return {};
        }
        if (r == 0 || seconds < best.seconds)
            best.seconds = seconds;
    }
    best.bytes = QFileInfo(QDir(dir).filePath(archive)).size();
    best.method = methodOf(QDir(dir).filePath(archive));
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // toInt() gives 0 for text that is no number, and max() raises that to 1: "abc" means 1 MiB,
    // not the default 5.
    const int mebibytes = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // Widened before the shift, since 2048 << 20 is already too large for an int. The default 5
    // gives 5,242,880 bytes.
    const qsizetype size = qsizetype(mebibytes) << 20;
    struct Input
    {
        const char *label;
        QString file;
        QByteArray data;
    };
    const QList<Input> inputs = {
        {"English text", QStringLiteral("english.txt"), BenchText::english(size)},
        {"Japanese text (CP932)", QStringLiteral("japanese.txt"), BenchText::japanese(size)},
    };
    for (const Input &input : inputs) {
        if (!writeFile(dir.filePath(input.file), input.data))
            return 1;
    }

    const QString lha = QStandardPaths::findExecutable(QStringLiteral("lha"));
    if (lha.isEmpty())
        std::printf("jlha's lha is not installed (scripts/deps.sh test installs jlha-utils): ours only\n");

    std::printf("inputs: %d MiB each; best wall time of %d runs\n\n", mebibytes, runs);
    std::printf("%-22s %-8s %-6s %12s %8s %10s\n", "input", "writer", "method", "archive B", "ratio", "wall ms");
    for (const Input &input : inputs) {
        const Figures a = ours(dir.path(), input.file, QStringLiteral("ours.lzh"), runs);
        // The ratio is archive size over the requested input size: 2,097,152 bytes from 5 MiB
        // print as 40.00%.
        std::printf("%-22s %-8s %-6s %12lld %7.2f%% %10.1f\n", input.label, "ours", a.method.constData(), a.bytes,
                    100.0 * a.bytes / size, a.seconds * 1e3);
        if (lha.isEmpty())
            continue;
        const Figures b = jlha(lha, dir.path(), input.file, QStringLiteral("jlha.lzh"), runs);
        std::printf("%-22s %-8s %-6s %12lld %7.2f%% %10.1f\n", input.label, "lha a", b.method.constData(), b.bytes,
                    100.0 * b.bytes / size, b.seconds * 1e3);
        // The two quotients are turned opposite ways. Size is ours over lha, so below 1 is
        // smaller; speed is lha over ours, so 300 ms against our 50 ms prints 6.0x.
        std::printf("%-22s size ours/lha %.4f (target <= 1), speed lha/ours %.1fx (target >= 5x)\n\n", "",
                    double(a.bytes) / double(b.bytes), b.seconds / a.seconds);
    }
    return 0;
}
