// What the everyday helpers cost on large entries: a step to the next match
// of the search (Ctrl+G, which looks through the whole entry each time),
// the look at whether a file's bytes are text at all (every entry read),
// and the coloured difference of two versions. For entries of 1 MB and
// 10 MB of Japanese prose; median and worst of several runs, in
// milliseconds, beside what each step found.
//
//   bench/bench_everyday [runs, default 9]

#include "bench/MachineLoad.h"
#include "entries/core/EntryText.h"
#include "entries/core/LineDiff.h"
#include "platform/Cp932.h"
#include "platform/Machine.h"
#include "search/MatchStep.h"
#include "search/SearchQuery.h"
#include "tests/support/SeededRandom.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

struct Figures
{
    double median = 0;
    double worst = 0;
};

Figures measure(int runs, const std::function<void()> &step)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Lines of Japanese prose of about `bytes` bytes in code page 932, with
// half-width katakana now and then (the search folds them).
QString japanese(qsizetype bytes, quint32 seed)
{
    static const QStringList words = {u"今日"_s,   u"は"_s, u"朝から"_s, u"雨"_s, u"が"_s,     u"降って"_s,
                                      u"いた"_s,   u"。"_s, u"散歩"_s,   u"に"_s, u"出かけ"_s, u"、"_s,
                                      u"川沿い"_s, u"の"_s, u"道"_s,     u"を"_s, u"歩いた"_s, u"ｶﾞｿﾘﾝ"_s};
    SeededRandom random(seed);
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

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    std::printf("load average at the start: %s (%d cores)\n", qPrintable(MachineLoad::averages()), Machine::threads());
    std::printf("%-8s %-40s %10s %10s   %s\n", "entry", "step", "median ms", "worst ms", "found");
    for (const qsizetype megabytes : {1, 10}) {
        const QString label = QStringLiteral("%1 MB").arg(megabytes);
        const QString text = japanese(megabytes * 1000 * 1000, 1);
        const auto row = [&](const char *step, const Figures &f, const QString &found) {
            std::printf("%-8s %-40s %10.1f %10.1f   %s\n", qPrintable(label), step, f.median, f.worst,
                        qPrintable(found));
        };

        // From the middle of the entry, as after a few steps.
        const SearchQuery common(u"散歩"_s, false);
        MatchStep::Outcome outcome;
        const Figures next = measure(runs, [&] {
            outcome = MatchStep::step(text, common, text.size() / 2, text.size() / 2, MatchStep::Direction::Next);
        });
        row("Ctrl+G, a word on every line", next, QStringLiteral("at %1").arg(outcome.match.position));
        const SearchQuery rare(u"図書館 ガソリン"_s, true);
        const Figures rareNext = measure(runs, [&] {
            outcome = MatchStep::step(text, rare, text.size() / 2, text.size() / 2, MatchStep::Direction::Next);
        });
        row("Ctrl+G, two words, one folded", rareNext, QStringLiteral("at %1").arg(outcome.match.position));

        const QByteArray bytes = Cp932::encode(text).value_or(QByteArray());
        bool isText = false;
        const Figures look = measure(runs, [&] { isText = EntryText::looksLikeText(bytes, text); });
        row("is it text? (whole file read)", look, isText ? u"text"_s : u"not text"_s);

        // Another version as a person makes one: three lines rewritten in
        // the middle and a line added at the end; and one with every
        // twentieth line rewritten, which is past what the comparison
        // looks at line by line (shown as the whole middle removed and
        // added).
        const QStringList lines = text.split(u'\n');
        const auto versionWith = [&](qsizetype every) {
            QStringList changed = lines;
            for (qsizetype i = every ? 0 : lines.size() / 2; i < lines.size() && (every || i < lines.size() / 2 + 3);
                 i += every ? every : 1)
                changed[i] = u"書き直した行"_s;
            return changed.join(u'\n') + u"\n最後に書き足した。\n"_s;
        };
        for (const auto &[name, every] : {std::pair{"difference, 3 lines and one added", qsizetype(0)},
                                          std::pair{"difference, every 20th line", qsizetype(20)}}) {
            const QString other = versionWith(every);
            QList<LineDiff::Line> difference;
            const Figures diff = measure(runs, [&] { difference = LineDiff::compareTexts(text, other); });
            const auto marked = std::count_if(difference.begin(), difference.end(),
                                              [](const LineDiff::Line &l) { return l.kind != LineDiff::Line::Same; });
            row(name, diff, QStringLiteral("%1 of %2 lines marked").arg(marked).arg(difference.size()));
        }
    }
    std::printf("load average at the end: %s\n", qPrintable(MachineLoad::averages()));
    return 0;
}
