// What it costs that a save survives a power cut: every save syncs the new
// bytes, renames them over the old file and then syncs the folder. A day's
// entry of 2 KB saved 200 times in a folder on the disk the benchmark is
// started from (run it from the journal's disk), beside the folder sync
// alone; median and worst, in milliseconds.
//
//   bench/bench_durable [saves, default 200]

#include "bench/MachineLoad.h"
#include "bench/Timing.h"
#include "platform/AtomicFile.h"
#include "platform/Machine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Quillory;

namespace {

using Timing::Figures;

// A step that may fail, timed; failures are counted.
Figures measure(int runs, const std::function<bool()> &step, int *failed)
{
    return Timing::measure(runs, [&] {
        if (!step())
            ++*failed;
    });
}

} // namespace

int main(int argc, char **argv)
{
    const int saves = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    std::printf("load average at the start: %s (%d cores)\n", qPrintable(MachineLoad::averages()), Machine::threads());
    QTemporaryDir folder(QDir::current().filePath(QStringLiteral("bench_durable-XXXXXX")));
    const QString path = folder.filePath(QStringLiteral("2000年11月20日.TXT"));
    const QByteArray entry(2048, 'a');
    int failed = 0;
    const Figures save = measure(
        saves, [&] { return AtomicFile::write(path, entry); }, &failed);
    const QByteArray name = QFile::encodeName(folder.path());
    const Figures folderSync = measure(
        saves,
        [&] {
            const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const bool ok = fd >= 0 && ::fsync(fd) == 0;
            if (fd >= 0)
                ::close(fd);
            return ok;
        },
        &failed);
    std::printf("%-54s %10s %10s\n", "step", "median ms", "worst ms");
    std::printf("%-54s %10.2f %10.2f\n", "save of 2 KB (bytes synced, renamed, folder synced)", save.median,
                save.worst);
    std::printf("%-54s %10.2f %10.2f\n", "of which at most: the folder sync alone", folderSync.median,
                folderSync.worst);
    std::printf("%d saves in %s, %d failed\n", saves, qPrintable(folder.path()), failed);
    std::printf("load average at the end: %s\n", qPrintable(MachineLoad::averages()));
    return failed == 0 ? 0 : 1;
}
