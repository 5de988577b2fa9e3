// What a recovery copy costs the person typing. When typing pauses, the
// user-interface thread takes the editor's text and hands it over; the
// writing thread makes the copy's bytes and writes them in one step,
// synced to disk. Only the first part is a moment the editor does not
// answer. For entries of 1 MB and 10 MB of Japanese text; median and worst
// of several runs, in milliseconds.
//
//   QT_QPA_PLATFORM=offscreen bench/bench_recovery [runs, default 9]

#include "bench/Timing.h"
#include "entries/MemoEdit.h"
#include "entries/core/RecoveryCopy.h"
#include "entries/core/RecoveryStore.h"
#include "tests/support/SeededRandom.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Quillory;

namespace {

// Lines of Japanese prose of about `bytes` bytes in code page 932.
QString japanese(qsizetype bytes)
{
    static const QStringList words = {u"今日"_qs,   u"は"_qs, u"朝から"_qs, u"雨"_qs, u"が"_qs,     u"降って"_qs,
                                      u"いた"_qs,   u"。"_qs, u"散歩"_qs,   u"に"_qs, u"出かけ"_qs, u"、"_qs,
                                      u"川沿い"_qs, u"の"_qs, u"道"_qs,     u"を"_qs, u"歩いた"_qs, u"Qt"_qs};
    SeededRandom random;
    QString text;
    qsizetype size = 0;
    while (size < bytes) {
        const QString &w = words[random.bounded(int(words.size()))];
        text += w;
        size += w.size() * 2;
        if (random.bounded(30) == 0) {
            text += u'\n';
            size += 2;
        }
    }
    return text;
}

using Timing::Figures;

// Each run starts with the writing thread idle, as after a pause.
Figures measure(int runs, const std::function<void()> &step)
{
    return Timing::measure(runs, step, [] { RecoveryStore::waitForWrites(); });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    QTemporaryDir state;
    QTemporaryDir journal;
    const RecoveryStore store(journal.path(), state.path());

    std::printf("%-8s %-34s %10s %10s\n", "entry", "step", "median ms", "worst ms");
    for (const qsizetype megabytes : {1, 10}) {
        MemoEdit memo;
        memo.setText(japanese(megabytes * 1000 * 1000));
        memo.setModified(true);
        const QString label = QStringLiteral("%1 MB").arg(megabytes);

        QString text;
        const Figures take = measure(runs, [&] { text = memo.text(); });
        RecoveryCopy copy;
        copy.journal = journal.path();
        copy.title = QByteArrayLiteral("2000\x94\x4e"
                                       "11\x8c\x8e"
                                       "20\x93\xfa");
        copy.fileName = QStringLiteral("2000年11月20日.TXT");
        copy.written = QDateTime::currentDateTimeUtc();
        copy.text = text;
        QByteArray bytes;
        const Figures make = measure(runs, [&] { bytes = copy.toBytes(); });
        const Figures write = measure(runs, [&] { store.write(copy); });
        // What the editor's thread does at a pause: take the text and hand
        // it to the writing thread (waiting for that thread is left out).
        const Figures handOver = measure(runs, [&] {
            copy.text = memo.text();
            store.writeLater(copy, {});
        });
        RecoveryStore::waitForWrites();
        const auto row = [&](const char *step, const Figures &f) {
            std::printf("%-8s %-34s %10.1f %10.1f\n", qPrintable(label), step, f.median, f.worst);
        };
        row("editor thread: take the text", take);
        row("editor thread: whole pause", handOver);
        row("writing thread: make the bytes", make);
        row("writing thread: make and write", write);
        std::printf("%-8s %-34s %10.1f\n", qPrintable(label), "copy size (MB)", double(bytes.size()) / 1e6);
    }
    return 0;
}
