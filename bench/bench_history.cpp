// The history of every version, on a journal of many years in a folder on
// the disk the benchmark is started from (run it from the journal's disk):
//   - the first filling through HistoryRecorder: wall and CPU time, and the
//     store's bytes on disk (with its -wal) against the journal's and
//     against the LHA backup of the same journal;
//   - a save's cost: the record() call on the user-interface thread, and
//     the writing thread's commit (until waitForWrites returns), per version;
//   - the store after a year of daily edits to the day's entry (several
//     saves a day, the text growing) and outside rewrites, pruned at the
//     year's end: its bytes against the LHA backup's;
//   - opening the history of an entry with 1,000 versions;
//   - the entries compressed one by one with zstd at several levels, and
//     with a dictionary trained on a sample of the journal.
// Times are medians and worst runs. The machine may be shared with other
// work: the load average is printed at the start and the end. Passes or
// fails on nothing but a step that does not work.
//
//   bench/bench_history [years, default 100]

#include "archive/Archiver.h"
#include "bench/JournalCorpus.h"
#include "bench/MachineLoad.h"
#include "bench/Timing.h"
#include "entries/core/EntryTitle.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "platform/AppError.h"
#include "platform/Cp932.h"
#include "platform/Machine.h"
#include "tests/support/SeededRandom.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <zdict.h>
#include <zstd.h>

using namespace Quillory;

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct OnDisk
{
    qint64 file = 0;
    qint64 wal = 0;
    qint64 total() const { return file + wal; }
};

OnDisk onDisk(const QString &store)
{
    return {QFileInfo(store).size(), QFileInfo(store + QStringLiteral("-wal")).size()};
}

void printDisk(const char *what, const OnDisk &d, qint64 journal, qint64 lha)
{
    std::printf("%-44s %12lld %12lld %12lld %8.2f %8.2f\n", what, d.file, d.wal, d.total(),
                double(d.total()) / double(journal), double(d.total()) / double(lha));
}

void printTimes(const char *what, const Timing::Figures &f)
{
    std::printf("%-62s %9.3f %9.3f\n", what, f.median, f.worst);
}

QByteArray cp932(const QString &text)
{
    return Cp932::encode(text).value();
}

// The entries compressed one by one, as the store keeps them.
void compareCompression(const std::vector<QByteArray> &entries)
{
    qint64 raw = 0;
    for (const QByteArray &e : entries)
        raw += e.size();
    std::printf("\nzstd on %zu entries one by one (%.1f MB):\n", entries.size(), double(raw) / 1e6);
    std::printf("%-34s %12s %7s %12s %12s\n", "", "bytes", "ratio", "pack ms", "unpack ms");
    ZSTD_CCtx *cctx = ZSTD_createCCtx();
    ZSTD_DCtx *dctx = ZSTD_createDCtx();
    std::vector<char> out(ZSTD_compressBound(1 << 20));
    std::vector<char> back(1 << 20);
    const auto run = [&](const char *what, int level, const ZSTD_CDict *cdict, const ZSTD_DDict *ddict) {
        std::vector<QByteArray> packed;
        packed.reserve(entries.size());
        qint64 bytes = 0;
        QElapsedTimer timer;
        timer.start();
        for (const QByteArray &e : entries) {
            const size_t n =
                cdict ? ZSTD_compress_usingCDict(cctx, out.data(), out.size(), e.constData(), size_t(e.size()), cdict)
                      : ZSTD_compressCCtx(cctx, out.data(), out.size(), e.constData(), size_t(e.size()), level);
            if (ZSTD_isError(n))
                qFatal("zstd: %s", ZSTD_getErrorName(n));
            packed.emplace_back(out.data(), qsizetype(n));
            bytes += qint64(n);
        }
        const double packMs = double(timer.nsecsElapsed()) / 1e6;
        timer.start();
        for (size_t i = 0; i < packed.size(); ++i) {
            const size_t n = ddict ? ZSTD_decompress_usingDDict(dctx, back.data(), back.size(), packed[i].constData(),
                                                                size_t(packed[i].size()), ddict)
                                   : ZSTD_decompressDCtx(dctx, back.data(), back.size(), packed[i].constData(),
                                                         size_t(packed[i].size()));
            if (ZSTD_isError(n) || qsizetype(n) != entries[i].size())
                qFatal("zstd: an entry did not come back");
        }
        const double unpackMs = double(timer.nsecsElapsed()) / 1e6;
        std::printf("%-34s %12lld %7.2f %12.0f %12.0f\n", what, bytes, double(raw) / double(bytes), packMs, unpackMs);
    };
    for (const int level : {3, 9, 19}) {
        const QByteArray what = "level " + QByteArray::number(level);
        run(what.constData(), level, nullptr, nullptr);
    }
    // A sample of the journal, every tenth entry, as the dictionary's teacher.
    QByteArray samples;
    std::vector<size_t> sizes;
    for (size_t i = 0; i < entries.size(); i += 10) {
        samples += entries[i];
        sizes.push_back(size_t(entries[i].size()));
    }
    for (const size_t dictSize : {size_t(16) << 10, size_t(64) << 10}) {
        QByteArray dict(qsizetype(dictSize), Qt::Uninitialized);
        QElapsedTimer timer;
        timer.start();
        const size_t made =
            ZDICT_trainFromBuffer(dict.data(), dictSize, samples.constData(), sizes.data(), unsigned(sizes.size()));
        if (ZDICT_isError(made))
            qFatal("zdict: %s", ZDICT_getErrorName(made));
        dict.truncate(qsizetype(made));
        std::printf("dictionary of %zu KB trained on %zu entries (%.1f MB) in %.0f ms\n", made >> 10, sizes.size(),
                    double(samples.size()) / 1e6, double(timer.nsecsElapsed()) / 1e6);
        ZSTD_DDict *ddict = ZSTD_createDDict(dict.constData(), size_t(dict.size()));
        for (const int level : dictSize > (size_t(16) << 10) ? std::vector<int>{3, 9, 19} : std::vector<int>{3, 9}) {
            ZSTD_CDict *cdict = ZSTD_createCDict(dict.constData(), size_t(dict.size()), level);
            const QByteArray what = "level " + QByteArray::number(level) + ", dictionary "
                                    + QByteArray::number(qsizetype(made >> 10)) + " KB";
            run(what.constData(), level, cdict, ddict);
            ZSTD_freeCDict(cdict);
        }
        ZSTD_freeDDict(ddict);
    }
    ZSTD_freeCCtx(cctx);
    ZSTD_freeDCtx(dctx);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int years = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    std::printf("load average at the start: %s (%d cores)\n", qPrintable(MachineLoad::averages()), Machine::threads());

    QTemporaryDir temporary(QDir::current().filePath(QStringLiteral("bench_history-XXXXXX")));
    if (!temporary.isValid())
        return 1;
    // The history lies in a data folder of the benchmark's own, on the
    // same disk as the journal.
    const QString data = temporary.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    const QString journal = temporary.filePath(QStringLiteral("journal"));
    QDir().mkpath(journal);

    const QDate today = QDate::currentDate();
    const int firstYear = today.year() - years;
    const JournalCorpus::Written written = JournalCorpus::write(journal, firstYear, years);
    std::printf("journal: %d years, %d entries, %lld bytes\n", years, written.entries, written.bytes);

    qint64 lha = 0;
    try {
        Archiver archiver(journal, [](QStringView name) { return Cp932::encode(name); });
        archiver.run(QStringLiteral("a -rx Quillory.lzh *.exe *.qix *.ini *.txt"));
        const QString archive = QDir(journal).filePath(QStringLiteral("Quillory.lzh"));
        lha = QFileInfo(archive).size();
        QFile::remove(archive);
    } catch (const AppError &e) {
        std::fprintf(stderr, "backup failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("LHA backup of the journal: %lld bytes\n\n", lha);

    const QString store = HistoryStore::pathFor(journal);
    std::printf("%-44s %12s %12s %12s %8s %8s\n", "store on disk, bytes", "file", "-wal", "together", "/journal",
                "/LHA");
    QDate dayOfSaves = today;
    {
        HistoryRecorder recorder(journal);
        QEventLoop loop;
        QObject::connect(&recorder, &HistoryRecorder::filled, &loop, &QEventLoop::quit);
        QObject::connect(&recorder, &HistoryRecorder::failed, &loop,
                         [&](const QString &message) { qFatal("history failed: %s", qPrintable(message)); });
        const double cpu = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        recorder.start();
        loop.exec();
        recorder.waitForWrites();
        const double wallS = double(wall.nsecsElapsed()) / 1e9;
        const double cpuS = cpuSeconds() - cpu;
        printDisk("after the first filling", onDisk(store), written.bytes, lha);
        std::printf("first filling: %.1f s wall, %.1f s CPU (all threads)\n\n", wallS, cpuS);

        // The day's entry saved again and again, its text growing, as a
        // person types and saves.
        const QByteArray title = EntryTitle::forDate(dayOfSaves);
        const QByteArray path = cp932(JournalCorpus::pathOf(dayOfSaves, firstYear, years + 1));
        const QByteArray text = JournalCorpus::entry(dayOfSaves, 7) + JournalCorpus::entry(dayOfSaves, 8);
        constexpr int Saves = 200;
        int saved = 0;
        const auto next = [&] {
            ++saved;
            return text.left(text.size() * saved / (2 * Saves)) + QByteArray::number(saved);
        };
        const auto save = [&] { recorder.record(title, path, next(), HistoryVersion::Who::Saved); };
        std::printf("%-62s %9s %9s\n", "a save's version (a growing entry, 200 saves)", "median ms", "worst ms");
        printTimes("record() on the user-interface thread",
                   Timing::measure(Saves, save, [&] { recorder.waitForWrites(); }));
        printTimes("writing thread, until waitForWrites returns", Timing::measure(
                                                                      Saves, [&] { recorder.waitForWrites(); }, save));
        // Beside it, what bench_durable measures for every save already.
        const QByteArray folder = QFile::encodeName(QFileInfo(store).path());
        printTimes("the store's folder synced alone (cf. bench_durable)", Timing::measure(Saves, [&] {
                       const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                       if (fd < 0 || ::fsync(fd) != 0)
                           qFatal("cannot sync %s", folder.constData());
                       ::close(fd);
                   }));
        std::printf("\n");
    }

    // A year of use, at the times it would have happened: the day's entry
    // saved several times a day with its text growing, 200 rewrites of old
    // entries by another program, and one entry saved 1,000 times in the
    // year's last days.
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const QDateTime end = start.addDays(365);
    const QByteArray busyTitle = EntryTitle::forDate(today.addDays(364));
    {
        HistoryStore s;
        s.open(store, HistoryStore::Mode::ReadWrite);
        SeededRandom random;
        constexpr int SavesADay = 6;
        QList<int> rewriteDays;
        for (int i = 0; i < 200; ++i)
            rewriteDays.append(int(random.bounded(365)));
        QElapsedTimer timer;
        timer.start();
        int versions = 0;
        for (int d = 0; d < 365; ++d) {
            const QDate date = today.addDays(d + 1);
            const QByteArray title = EntryTitle::forDate(date);
            const QByteArray path = cp932(JournalCorpus::pathOf(date, firstYear, years + 2));
            const QByteArray text = JournalCorpus::entry(date, SeededRandom::DefaultSeed);
            s.begin();
            for (int k = 1; k <= SavesADay; ++k) {
                const QDateTime when = start.addDays(d).addSecs(3600 * (8 + 2 * k));
                versions +=
                    s.add(title, path, text.left(text.size() * k / SavesADay), HistoryVersion::Who::Saved, when);
            }
            for (const int rewriteDay : std::as_const(rewriteDays)) {
                if (rewriteDay != d)
                    continue;
                const QDate old(firstYear + int(random.bounded(uint(years))), 1 + int(random.bounded(12)), 1);
                const QByteArray oldTitle = EntryTitle::forDate(old);
                versions +=
                    s.add(oldTitle, cp932(JournalCorpus::pathOf(old, firstYear, years)),
                          JournalCorpus::entry(old, SeededRandom::DefaultSeed) + cp932(QStringLiteral(u"追記\r\n")),
                          HistoryVersion::Who::Outside, start.addDays(d).addSecs(3600 * 22));
            }
            s.commit();
        }
        // The entry of 1,000 versions, a minute apart.
        QByteArray busy = JournalCorpus::entry(today.addDays(364), 3);
        s.begin();
        for (int i = 0; i < 1000; ++i) {
            busy += cp932(QStringLiteral(u"%1 行目を書き足しました。\r\n").arg(i));
            versions += s.add(busyTitle, "busy.TXT", busy, HistoryVersion::Who::Saved, end.addSecs(60 * (i - 1000)));
        }
        s.commit();
        std::printf("a year of use: %d versions added in %.1f s (one commit a day)\n", versions,
                    double(timer.nsecsElapsed()) / 1e9);
        printDisk("after the year, before pruning", onDisk(store), written.bytes, lha);
        timer.start();
        const int pruned = s.prune(end);
        std::printf("pruned at the year's end: %d versions let go in %.0f ms\n", pruned,
                    double(timer.nsecsElapsed()) / 1e6);
        printDisk("after the year, pruned", onDisk(store), written.bytes, lha);
        const HistoryStore::Size size = s.size();
        std::printf("kept: %lld versions, %lld contents, %lld bytes as they were, %lld compressed\n", size.versions,
                    size.contents, size.bytes, size.stored);
    }
    // The last connection gone, SQLite folds the log into the file.
    printDisk("after the year, pruned, store closed", onDisk(store), written.bytes, lha);
    std::printf("goal: under 1.5 x the LHA backup\n\n");

    std::printf("%-62s %9s %9s\n", "the history of an entry with 1,000 versions (20 runs)", "median ms", "worst ms");
    HistoryStore reader;
    reader.open(store, HistoryStore::Mode::ReadOnly);
    qsizetype listed = 0;
    printTimes("versions() and the newest version's bytes", Timing::measure(20, [&] {
                   const QList<HistoryVersion> versions = reader.versions(busyTitle);
                   listed = versions.size();
                   if (!reader.bytes(versions.first().id))
                       qFatal("the newest version is not there");
               }));
    printTimes("the same with the store opened first", Timing::measure(20, [&] {
                   HistoryStore fresh;
                   fresh.open(store, HistoryStore::Mode::ReadOnly);
                   const QList<HistoryVersion> versions = fresh.versions(busyTitle);
                   if (!fresh.bytes(versions.first().id))
                       qFatal("the newest version is not there");
               }));
    std::printf("(%lld versions listed; goal: under 100 ms)\n", qint64(listed));

    std::vector<QByteArray> entries;
    for (QDate d(firstYear, 1, 1); d.year() < firstYear + years; d = d.addDays(1))
        entries.push_back(JournalCorpus::entry(d, SeededRandom::DefaultSeed));
    compareCompression(entries);

    std::printf("\nload average at the end: %s\n", qPrintable(MachineLoad::averages()));
    return 0;
}
