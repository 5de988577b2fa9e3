// What looking for an entry's other versions costs. Every entry window
// looks when it opens (the journal folder and the entry's month folders
// are listed), and the View menu's list walks every month folder. For the
// generated 100-year journal and for one with all 36,525 entries in the
// journal folder itself, each with 50 conflict files and side copies
// spread over the years; median and worst of several runs, in
// milliseconds, and whether every planted copy was found.
//
//   bench/bench_keptversions [runs, default 21]

#include "bench/JournalCorpus.h"
#include "bench/MachineLoad.h"
#include "bench/Timing.h"
#include "entries/core/EntryFiles.h"
#include "entries/core/EntryTitle.h"
#include "entries/core/KeptVersions.h"
#include "entries/core/RecoveryStore.h"
#include "platform/Machine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Quillory;

namespace {

constexpr int FirstYear = 1926;
constexpr int Years = 100;
constexpr int Planted = 50;

using Timing::Figures;
using Timing::measure;

void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Copies beside every other year's 20 November entry, alternately a sync
// tool's and this program's; the days they belong to.
QList<QDate> plant(const QString &folder, const std::function<QString(QDate)> &pathOf)
{
    QList<QDate> days;
    for (int i = 0; i < Planted; ++i) {
        const QDate day(FirstYear + 2 * i, 11, 20);
        const QString entry = folder + u'/' + pathOf(day);
        const QString stem = entry.chopped(4);
        put(i % 2 ? stem + QStringLiteral(".sync-conflict-20261215-103000-LAPTOP.TXT")
                  : stem + QStringLiteral(" (ディスク上の版 2026-12-15 10.30.00).TXT"),
            "other version\r\n");
        days.append(day);
    }
    return days;
}

void run(const char *layout, const QString &folder, const QList<QDate> &planted, int runs)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    QTemporaryDir state;
    const RecoveryStore store(folder, state.path());

    const QDate oldest = planted.first();
    const QDate newest = planted.last();
    int found = 0;
    const Figures oldestEntry = measure(runs, [&] {
        found = int(KeptVersions::forEntry(store, EntryTitle::forDate(oldest), oldest.year(), oldest.month()).size());
    });
    const Figures newestEntry = measure(
        runs, [&] { KeptVersions::forEntry(store, EntryTitle::forDate(newest), newest.year(), newest.month()); });
    qsizetype listed = 0;
    const Figures all = measure(runs, [&] { listed = KeptVersions::all(store).size(); });
    const auto row = [&](const char *step, const Figures &f, const QString &result) {
        std::printf("%-16s %-34s %10.2f %10.2f   %s\n", layout, step, f.median, f.worst, qPrintable(result));
    };
    row("window opens, oldest day", oldestEntry, QStringLiteral("%1 of 1 found").arg(found));
    row("window opens, newest day", newestEntry, QString());
    row("View menu list, all", all, QStringLiteral("%1 of %2 found").arg(listed).arg(planted.size()));
    QDir::setCurrent(previous);
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    std::printf("load average at the start: %s (%d cores)\n", qPrintable(MachineLoad::averages()), Machine::threads());
    std::printf("%-16s %-34s %10s %10s\n", "journal", "step", "median ms", "worst ms");

    QTemporaryDir spread;
    const JournalCorpus::Written written = JournalCorpus::write(spread.path(), FirstYear, Years);
    const QList<QDate> spreadDays =
        plant(spread.path(), [](QDate day) { return JournalCorpus::pathOf(day, FirstYear, Years); });
    run("100 years", spread.path(), spreadDays, runs);

    QTemporaryDir flat;
    for (QDate day(FirstYear, 1, 1); day.year() < FirstYear + Years; day = day.addDays(1))
        put(flat.path() + u'/' + EntryFiles::plainPath(EntryTitle::forDate(day)), JournalCorpus::entry(day, 1));
    const QList<QDate> flatDays =
        plant(flat.path(), [](QDate day) { return EntryFiles::plainPath(EntryTitle::forDate(day)); });
    run("flat, one folder", flat.path(), flatDays, runs);

    std::printf("(%d entries, %.1f MB in the 100-year journal)\n", written.entries, double(written.bytes) / 1e6);
    std::printf("load average at the end: %s\n", qPrintable(MachineLoad::averages()));
    return 0;
}
