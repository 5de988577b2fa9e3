// The backup of a journal of many years, side by side with jlha's `lha a`
// on the same folder, in the same run: a journal of daily entries of about
// a kilobyte of Japanese text (code page 932, CR LF) plus a few larger ones,
// the index and the settings, all in the journal folder. Prints
//   - the first backup: wall time, CPU time and peak resident memory of
//     ours (a child process running the archiver as the window does) and
//     of `lha a` (run with a Japanese locale, so that it stores the names
//     in code page 932 instead of question marks);
//   - a repeat backup after one entry changed (ours);
//   - for ours, the time inside the archiver and when in it the scan of
//     the folders ended and the last member was written (the rest is the
//     new archive's flush to the disk and its rename);
//   - the archives: size, member headers and packed data;
//   - what proving a member unchanged costs: unpacking it, against a
//     strong hash of the same bytes;
//   - whether lhasa, 7-Zip and bsdtar extract our archive exactly.
// Every time is the median of the runs. The machine may be shared with
// other work: CPU times vary less with that than wall times do, and the
// load average is printed at the start and the end. Passes or fails on
// nothing.
//
//   backup_bench [years, default 100] [runs, default 5] [folder to keep]
//   backup_bench --back-up FOLDER     one backup of FOLDER (what is measured)

#include "archive/Archiver.h"
#include "archive/Lh5Decoder.h"
#include "archive/LhaMemberWalker.h"
#include "bench/BenchText.h"
#include "bench/MachineLoad.h"
#include "platform/AppError.h"
#include "platform/Cp932.h"
#include "tests/support/ReaderCheck.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quillory;

namespace {

const QString BackUpCommand = QStringLiteral("a -rx Quillory.lzh *.exe *.qix *.ini *.txt");
const QString JapaneseLocale = QStringLiteral("ja_JP.UTF-8");

// What a child process cost, as the system counted it.
struct Measured
{
    int exitCode = -1;
    double wall = 0; // seconds
    double cpu = 0; // user and system, seconds
    double peakMiB = 0;
    QByteArray output; // its standard output, when asked for
};

// Runs `program` in `folder` with `environment` added, waits for it and
// measures it; its output goes nowhere unless `capture`. GNU time starts
// it and counts: a child forked straight from this process would count
// this process's memory as its own until it runs the program.
Measured measure(const QString &program, const QStringList &arguments, const QString &folder,
                 const QList<std::pair<QByteArray, QByteArray>> &environment, bool capture)
{
    Measured result;
    QTemporaryFile counted;
    if (!counted.open())
        return result;
    std::vector<QByteArray> words{QByteArrayLiteral("/usr/bin/time"),    QByteArrayLiteral("-f"),
                                  QByteArrayLiteral("%U %S %M"),         QByteArrayLiteral("-o"),
                                  QFile::encodeName(counted.fileName()), QFile::encodeName(program)};
    for (const QString &argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray directory = QFile::encodeName(folder);

    int pipeEnds[2] = {-1, -1};
    if (capture && pipe(pipeEnds) != 0)
        return result;
    std::fflush(nullptr);
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child < 0)
        return result;
    if (child == 0) {
        if (chdir(directory.constData()) != 0)
            _exit(126);
        for (const auto &[name, value] : environment)
            setenv(name.constData(), value.constData(), 1);
        if (capture) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
        } else {
            const int nowhere = ::open("/dev/null", O_WRONLY);
            dup2(nowhere, STDOUT_FILENO);
            dup2(nowhere, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (capture) {
        close(pipeEnds[1]);
        char buffer[4096];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            result.output.append(buffer, n);
        close(pipeEnds[0]);
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.wall = timer.nsecsElapsed() / 1e9;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const QList<QByteArray> figures = counted.readAll().trimmed().split('\n').last().split(' ');
    if (figures.size() == 3) {
        result.cpu = figures[0].toDouble() + figures[1].toDouble();
        result.peakMiB = figures[2].toDouble() / 1024.0;
    }
    return result;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series
{
    std::vector<double> wall, cpu, peak, inside, scanned, written;

    // `output`: what a child running --back-up printed, or nothing.
    void add(const Measured &m, const QByteArray &output = {})
    {
        const QList<QByteArray> figures = output.trimmed().split(' ');
        wall.push_back(m.wall);
        cpu.push_back(m.cpu);
        peak.push_back(m.peakMiB);
        inside.push_back(figures.value(0).toDouble());
        scanned.push_back(figures.value(4).toDouble());
        written.push_back(figures.value(5).toDouble());
    }
};

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString dayName(QDate day)
{
    return QStringLiteral(u"%1年%2月%3日.TXT").arg(day.year()).arg(day.month()).arg(day.day());
}

// The journal: one entry a day, about `entryBytes` each, cut from one long
// text at line ends, each headed by its date; a few entries much longer.
struct Journal
{
    QDate first;
    QList<std::pair<QString, QByteArray>> files;
    qint64 bytes = 0;
};

Journal makeJournal(const QString &folder, int years)
{
    constexpr qsizetype EntryBytes = 1024;
    Journal journal;
    journal.first = QDate(2025 - years, 1, 1);
    const QDate end = QDate(2025, 1, 1);
    const qint64 days = journal.first.daysTo(end);
    // Long ones: a travel diary, a pasted letter, copied notes.
    const QList<std::pair<qint64, qsizetype>> longer = {
        {days / 5, qsizetype(64) << 10},
        {days / 3, qsizetype(300) << 10},
        {days / 2, qsizetype(1536) << 10},
        {days - 40, qsizetype(5) << 20},
    };
    qsizetype textBytes = qsizetype(days) * EntryBytes;
    for (const auto &[day, size] : longer)
        textBytes += size;
    const QByteArray text = BenchText::japanese(textBytes + (qsizetype(1) << 20));
    const QByteArray lineEnd("\r\n");

    qsizetype at = 0;
    QByteArray index;
    int year = 0, month = 0;
    for (qint64 n = 0; n < days; ++n) {
        const QDate day = journal.first.addDays(n);
        qsizetype size = EntryBytes;
        for (const auto &[longDay, longSize] : longer) {
            if (longDay == n)
                size = longSize;
        }
        QByteArray entry =
            Cp932::encode(QStringLiteral(u"%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day())).value();
        entry += lineEnd;
        qsizetype cut = text.indexOf(lineEnd, at + size - entry.size());
        if (cut < 0)
            cut = text.size();
        entry += text.mid(at, cut + 2 - at);
        at = cut + 2;
        journal.files.append({dayName(day), entry});
        journal.bytes += entry.size();
        if (day.year() != year) {
            year = day.year();
            month = 0;
            index += Cp932::encode(QStringLiteral(u"%1年").arg(year)).value() + lineEnd;
        }
        if (day.month() != month) {
            month = day.month();
            index += '\t' + Cp932::encode(QStringLiteral(u"%1月").arg(month)).value() + lineEnd;
        }
        index += "\t\t" + Cp932::encode(QStringLiteral(u"%1日").arg(day.day())).value() + lineEnd;
    }
    journal.files.append({QStringLiteral("Quillory.qix"), index});
    journal.files.append(
        {QStringLiteral("Quillory.ini"),
         QByteArray("[Application]\r\nLastday=2024/12/31\r\n[View]\r\nFontSize=12\r\nWordWrap=1\r\n")});
    journal.bytes += index.size() + journal.files.last().second.size();
    for (const auto &[name, data] : journal.files) {
        if (!writeFile(QDir(folder).filePath(name), data))
            qFatal("cannot write the journal");
    }
    return journal;
}

// Members, header bytes and packed bytes of an archive.
struct Shape
{
    qint64 size = 0;
    qint64 members = 0;
    qint64 headers = 0;
    qint64 data = 0;
    QByteArray methods;
};

Shape shapeOf(const QString &archivePath)
{
    const QByteArray archive = readFile(archivePath);
    Shape shape;
    shape.size = archive.size();
    LhaMemberWalker walker(archive);
    int lh0 = 0, lh5 = 0;
    while (const std::optional<LhaMember> member = walker.next()) {
        ++shape.members;
        shape.data += member->packedSize;
        shape.headers += member->totalSize - member->packedSize;
        (member->method == "-lh0-" ? lh0 : lh5) += 1;
    }
    shape.methods = QByteArray::number(lh5) + " lh5, " + QByteArray::number(lh0) + " lh0";
    return shape;
}

// Unpacks every -lh5- member of our archive on one thread, and hashes the
// same files' bytes, for the choice of how a repeat backup proves a
// member unchanged.
void proofCosts(const QString &archivePath, const Journal &journal)
{
    const QByteArray archive = readFile(archivePath);
    Lh5Decoder decoder;
    qint64 bytes = 0;
    QElapsedTimer timer;
    timer.start();
    LhaMemberWalker walker(archive);
    bool whole = true;
    while (const std::optional<LhaMember> member = walker.next()) {
        if (member->method != "-lh5-")
            continue;
        const QByteArrayView data =
            QByteArrayView(archive).sliced(member->offset + member->totalSize - member->packedSize, member->packedSize);
        whole = decoder.decode(data, member->originalSize, [](QByteArrayView) { return true; }) && whole;
        bytes += member->originalSize;
    }
    const double decodeSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("proof of unchanged members, one thread, %.1f MB of entries:\n", bytes / 1e6);
    std::printf("  unpack and compare (no file kept)  %7.0f ms  %6.0f MB/s%s\n", decodeSeconds * 1e3,
                bytes / decodeSeconds / 1e6, whole ? "" : "  (a member did not unpack!)");
    for (const auto &[name, algorithm] : {std::pair{"SHA-256", QCryptographicHash::Sha256},
                                          std::pair{"BLAKE2b-256", QCryptographicHash::Blake2b_256}}) {
        timer.start();
        for (const auto &[file, data] : journal.files) {
            QCryptographicHash hash(algorithm);
            hash.addData(data);
            hash.result();
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("  %-11s of the files (plus a cache) %6.0f ms  %6.0f MB/s\n", name, seconds * 1e3,
                    journal.bytes / seconds / 1e6);
    }
}

// The child: one backup of the folder, as the window runs it.
int backUpHere(const QString &folder)
{
    Archiver archiver(folder, [](QStringView name) { return Cp932::encode(name); });
    QElapsedTimer timer;
    // When the scan ended (the first report of the packing) and when the
    // last member was written: the rest is the commit.
    double scanned = 0, packed = 0;
    archiver.setProgressCallback([&](const Archiver::Progress &progress) {
        if (progress.stage == Archiver::Progress::Stage::Packing) {
            const double now = timer.nsecsElapsed() / 1e9;
            if (progress.membersDone == 0)
                scanned = now;
            if (progress.membersDone == progress.membersTotal)
                packed = now;
        }
        return true;
    });
    timer.start();
    try {
        const Archiver::Result result = archiver.run(BackUpCommand);
        std::printf("%.6f %lld %lld %lld %.6f %.6f\n", timer.nsecsElapsed() / 1e9, qint64(result.added.size()),
                    qint64(result.replaced.size()), qint64(result.reused.size()), scanned, packed);
        return 0;
    } catch (const AppError &failure) {
        std::fprintf(stderr, "backup failed: %s\n", qPrintable(failure.message()));
        return 1;
    }
}

void printRow(const char *what, const Series &s, bool inside)
{
    std::printf("%-34s %9.0f %9.0f %9.1f", what, median(s.wall) * 1e3, median(s.cpu) * 1e3, median(s.peak));
    if (inside)
        std::printf(" %9.0f %9.0f %9.0f", median(s.inside) * 1e3, median(s.scanned) * 1e3, median(s.written) * 1e3);
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--back-up")
        return backUpHere(args[2]);
    const int years = args.size() > 1 ? std::max(1, args[1].toInt()) : 100;
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;

    // A folder given is kept afterwards (for a profiler's runs of --back-up).
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return 1;
    const QDir dir(args.size() > 3 ? QDir(args[3]).absolutePath() : temporary.path());
    const QString folder = dir.filePath(QStringLiteral("journal"));
    const QString jlhaFolder = dir.filePath(QStringLiteral("jlha"));
    QDir().mkpath(folder);
    QDir().mkpath(jlhaFolder);
    std::printf("load average at the start: %s (%d cores)\n", qPrintable(MachineLoad::averages()),
                QThread::idealThreadCount());
    QElapsedTimer made;
    made.start();
    const Journal journal = makeJournal(folder, years);
    std::printf("journal: %d years, %lld files, %.1f MB, made in %.1f s\n\n", years, qint64(journal.files.size()),
                journal.bytes / 1e6, made.nsecsElapsed() / 1e9);

    const QString self = QCoreApplication::applicationFilePath();
    const QString archive = QDir(folder).filePath(QStringLiteral("Quillory.lzh"));
    auto ours = [&](Series &series) {
        const Measured m = measure(self, {QStringLiteral("--back-up"), folder}, folder, {}, true);
        if (m.exitCode != 0)
            qFatal("our backup failed");
        series.add(m, m.output);
        return m.output.trimmed();
    };

    // jlha with every file of the journal named, as the shell would.
    const QString lha = QStandardPaths::findExecutable(QStringLiteral("lha"));
    QStringList names;
    for (const auto &[name, data] : journal.files)
        names.append(name);
    QProcess locales;
    locales.start(QStringLiteral("locale"), {QStringLiteral("-a")});
    locales.waitForFinished();
    const bool japanese = locales.readAll().toLower().contains("ja_jp.utf8");
    const QString jlhaArchive = QDir(jlhaFolder).filePath(QStringLiteral("jlha.lzh"));
    auto theirs = [&](Series &series) {
        QFile::remove(jlhaArchive);
        QStringList arguments{QStringLiteral("a"), jlhaArchive};
        arguments += names;
        const Measured m = measure(lha, arguments, folder, {{"LC_ALL", JapaneseLocale.toLatin1()}}, false);
        if (m.exitCode != 0)
            qFatal("lha a failed (exit %d)", m.exitCode);
        series.add(m);
    };

    Series first, repeat, jlhaFirst, unused;
    for (int r = 0; r < runs; ++r) {
        QFile::remove(archive);
        const QByteArray made = ours(first);
        // one entry changed, a different one each run
        const auto &[name, data] = journal.files[(r + 1) * 997 % (journal.files.size() - 2)];
        writeFile(QDir(folder).filePath(name), data + Cp932::encode(QStringLiteral(u"追記 %1\r\n").arg(r)).value());
        const QByteArray again = ours(repeat);
        if (r == 0) {
            const char *fields = "s inside, added, replaced, reused, s to the end of the scan, s to the last member";
            std::printf("our first backup:  %s (%s)\n", made.constData(), fields);
            std::printf("our repeat backup: %s (%s)\n", again.constData(), fields);
        }
        writeFile(QDir(folder).filePath(name), data);
        if (!lha.isEmpty())
            theirs(jlhaFirst);
        std::printf("run %d of %d done\n", r + 1, runs);
        std::fflush(stdout);
    }
    // the archive of the journal as it was made, for the figures below
    QFile::remove(archive);
    ours(unused);
    std::printf("\n");

    std::printf("median of %d runs\n", runs);
    std::printf("%-34s %9s %9s %9s %9s %9s %9s\n", "", "wall ms", "CPU ms", "peak MiB", "inside ms", "scanned",
                "written");
    printRow("first backup, ours", first, true);
    if (!lha.isEmpty()) {
        printRow(japanese ? "first backup, lha a (ja_JP.UTF-8)" : "first backup, lha a (no ja_JP!)", jlhaFirst, false);
        std::printf("%-34s %9.3f %9.3f   (target <= 0.2)\n", "ours / lha a",
                    median(first.wall) / median(jlhaFirst.wall), median(first.cpu) / median(jlhaFirst.cpu));
    } else {
        std::printf("jlha's lha is not installed (scripts/deps.sh test installs jlha-utils)\n");
    }
    printRow("repeat backup, one entry changed", repeat, true);
    std::printf("%-34s %9s   (target < 500 ms)\n\n", "", "");

    const Shape a = shapeOf(archive);
    std::printf("%-22s %12s %9s %12s %10s %12s  %s\n", "archive", "bytes", "members", "headers", "per member",
                "packed data", "methods");
    std::printf("%-22s %12lld %9lld %12lld %10.1f %12lld  %s\n", "ours", a.size, a.members, a.headers,
                double(a.headers) / a.members, a.data, a.methods.constData());
    if (!lha.isEmpty()) {
        const Shape b = shapeOf(jlhaArchive);
        std::printf("%-22s %12lld %9lld %12lld %10.1f %12lld  %s\n", "lha a", b.size, b.members, b.headers,
                    double(b.headers) / b.members, b.data, b.methods.constData());
        std::printf("packed data, ours / lha a: %.4f (target <= 1)\n", double(a.data) / double(b.data));
    }
    std::printf("\n");

    proofCosts(archive, journal);
    std::printf("\n");

    QList<ReaderCheck::File> expected;
    for (const auto &[name, data] : journal.files)
        expected.append({name, data});
    QElapsedTimer reading;
    reading.start();
    const QString why = ReaderCheck::verify(archive, expected);
    std::printf("lhasa, 7-Zip (7zz), bsdtar test and extract our archive: %s (%.0f s)\n",
                why.isEmpty() ? "every file exact" : qPrintable(why), reading.nsecsElapsed() / 1e9);
    std::printf("load average at the end: %s\n", qPrintable(MachineLoad::averages()));
    return 0;
}
