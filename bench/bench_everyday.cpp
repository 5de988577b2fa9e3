// What the everyday helpers cost on large entries: a step to the next match
// of the search (Ctrl+G, which looks through the whole entry each time),
// the look at whether a file's bytes are text at all (every entry read),
// and the coloured difference of two versions. For entries of 1 MB and
// 10 MB of the benchmarks' Japanese prose; median and worst of several runs, in
// milliseconds, beside what each step found.
//
//   bench/bench_everyday [runs, default 9]

#include "bench/BenchText.h"
#include "bench/MachineLoad.h"
#include "bench/Timing.h"
#include "entries/core/EntryText.h"
#include "entries/core/LineDiff.h"
#include "platform/Cp932.h"
#include "platform/Machine.h"
#include "search/MatchStep.h"
#include "search/SearchQuery.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

using Timing::Figures;
using Timing::measure;

// About `bytes` of the benchmarks' Japanese prose, as the editor holds it,
// with one half-width katakana word (which the search folds) three
// quarters in.
QString japanese(qsizetype bytes)
{
    QString text = EntryText::fromFile(BenchText::japanese(bytes)).text;
    text.insert(text.indexOf(u'\n', text.size() * 3 / 4) + 1, u"ｶﾞｿﾘﾝを入れた。\n"_s);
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
        const QString text = japanese(megabytes * 1000 * 1000);
        const auto row = [&](const char *step, const Figures &f, const QString &found) {
            std::printf("%-8s %-40s %10.1f %10.1f   %s\n", qPrintable(label), step, f.median, f.worst,
                        qPrintable(found));
        };

        // From the middle of the entry, as after a few steps.
        const SearchQuery common(u"月"_s, false);
        MatchStep::Outcome outcome;
        const Figures next = measure(runs, [&] {
            outcome = MatchStep::step(text, common, text.size() / 2, text.size() / 2, MatchStep::Direction::Next);
        });
        row("Ctrl+G, a word in every entry", next, QStringLiteral("at %1").arg(outcome.match.position));
        const SearchQuery rare(u"がそりん 図書館"_s, true);
        const Figures rareNext = measure(runs, [&] {
            outcome = MatchStep::step(text, rare, text.size() / 2, text.size() / 2, MatchStep::Direction::Next);
        });
        row("Ctrl+G, a rare word, folded", rareNext, QStringLiteral("at %1").arg(outcome.match.position));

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
