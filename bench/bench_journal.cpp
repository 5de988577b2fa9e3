// Figures for a journal of many years: loading, the image rule, saving and
// sorting the date tree, start-up until the main window has painted (with
// the index alone, and with the entry files of 100 years beside it, as the
// search finds them with its cache and without), and opening and saving a
// large entry. Prints milliseconds; passes or fails nothing.

#include "app/DateTreeView.h"
#include "app/FMain.h"
#include "app/core/CompareNodes.h"
#include "app/core/TreeNodes.h"
#include "bench/JournalCorpus.h"
#include "bench/MachineLoad.h"
#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "entries/core/EntryTitle.h"
#include "launch/Application.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/DateText.h"
#include "platform/ErrorBox.h"
#include "search/SearchCacheFile.h"
#include "search/SearchService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Quillory;

namespace {

QByteArray label(int number, const QByteArray &marker)
{
    return QByteArray::number(number) + marker;
}

// One year, month and day node for every day of the years, in sorted order
// (or reversed in every sibling list).
QByteArray hundredYears(int firstYear, int years, bool reversed)
{
    QByteArray out;
    std::vector<int> ys(years);
    for (int i = 0; i < years; ++i)
        ys[i] = firstYear + i;
    if (reversed)
        std::reverse(ys.begin(), ys.end());
    for (int y : ys) {
        out += DateText::format(QDate(y, 1, 1), "yyyy") + EntryTitle::yearMarker() + "\r\n";
        for (int mi = 1; mi <= 12; ++mi) {
            const int m = reversed ? 13 - mi : mi;
            out += '\t' + label(m, EntryTitle::monthMarker()) + "\r\n";
            const int days = QDate(y, m, 1).daysInMonth();
            for (int di = 1; di <= days; ++di) {
                const int d = reversed ? days + 1 - di : di;
                out += "\t\t" + label(d, EntryTitle::dayMarker()) + "\r\n";
            }
        }
    }
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

double repeat(int runs, const std::function<double()> &oneRun)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i)
        v.push_back(oneRun());
    return median(v);
}

void row(const char *what, double ms)
{
    std::printf("  %-52s %10.3f ms\n", what, ms);
    std::fflush(stdout);
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Builds the main window in the current folder, shows it and returns the
// time until it has painted once; the window is destroyed (and saves)
// outside the measurement.
class FirstPaint final : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

double startUpInProcess(double *constructMs)
{
    QElapsedTimer t;
    t.start();
    auto form = std::make_unique<TMainForm>(QDir::currentPath());
    *constructMs = t.nsecsElapsed() / 1e6;
    FirstPaint first;
    form->installEventFilter(&first);
    form->show();
    while (!first.painted && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = t.nsecsElapsed() / 1e6;
    form->removeEventFilter(&first);
    return ms;
}

// The whole program as a person starts it: a new process, Qt, fonts, the
// main window, until its first paint. The child ends right there.
int childStartUp(int argc, char **argv)
{
    QElapsedTimer t;
    t.start();
    Application app(argc, argv);
    const qint64 a = t.nsecsElapsed();
    ErrorBox::setPresenter([](const QString &, const QString &) {});
    TMainForm form(QDir::currentPath());
    const qint64 b = t.nsecsElapsed();
    FirstPaint first;
    form.installEventFilter(&first);
    form.show();
    const qint64 c = t.nsecsElapsed();
    while (!first.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (qEnvironmentVariableIsSet("QUILLORY_BENCH_PHASES"))
        std::fprintf(stderr, "app %.1f form %.1f show %.1f paint %.1f\n", a / 1e6, (b - a) / 1e6, (c - b) / 1e6,
                     (t.nsecsElapsed() - c) / 1e6);
    std::fflush(stdout);
    std::_Exit(0);
}

double startUpProcess(const QString &program, const QString &folder = QString())
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!folder.isEmpty())
        child.setWorkingDirectory(folder);
    QElapsedTimer t;
    t.start();
    child.start(program, {QStringLiteral("--start-up-child")});
    child.waitForFinished(30000);
    return t.nsecsElapsed() / 1e6;
}

// What a run of the program leaves in the cache folder for a journal: the
// search's start-up sweep done and its cache written.
void sweep(const QString &journal)
{
    SearchService service(journal);
    QEventLoop loop;
    QObject::connect(&service, &SearchService::sweepFinished, &loop, &QEventLoop::quit);
    service.start();
    loop.exec();
}

// Start-up with every entry file of 100 years beside the index, so that
// whatever the search does before the first paint is counted: with the
// cache a previous run left, and with none; beside it the index alone, for
// the share of the entry files. The folders are fresh and take turns within
// each round, so that the machine's other work weighs on them alike.
void startUpWithEntries(const QString &self, const QByteArray &index, int runs)
{
    QTemporaryDir emptyDir;
    QTemporaryDir indexDir;
    QTemporaryDir journalDir;
    const QString empty = emptyDir.path();
    const QString indexOnly = indexDir.path();
    const QString journal = journalDir.path();
    write(QDir(empty).filePath(QStringLiteral("Quillory.qix")), QByteArray());
    write(QDir(indexOnly).filePath(QStringLiteral("Quillory.qix")), index);
    QElapsedTimer t;
    t.start();
    const JournalCorpus::Written written = JournalCorpus::write(journal, 1921, 100);
    write(QDir(journal).filePath(QStringLiteral("Quillory.qix")), index);
    const double writtenMs = t.nsecsElapsed() / 1e6;
    t.restart();
    sweep(journal);
    const double sweptMs = t.nsecsElapsed() / 1e6;
    const QString cache = SearchCacheFile::pathFor(journal);
    const QString aside = cache + QStringLiteral(".aside");
    std::printf("\nStart-up with the entry files of 100 years beside the index: %d entries, %.1f MB in the three\n"
                "places (written in %.0f ms; the cache made by a sweep of %.0f ms, %.1f MB); median of %d runs\n",
                written.entries, written.bytes / 1e6, writtenMs, sweptMs, QFileInfo(cache).size() / 1e6, runs);

    for (int i = 0; i < 2; ++i) { // warm the page cache and the fonts
        startUpProcess(self, empty);
        startUpProcess(self, indexOnly);
        startUpProcess(self, journal);
    }
    std::vector<double> none, alone, warm, cold;
    for (int i = 0; i < runs; ++i) {
        none.push_back(startUpProcess(self, empty));
        alone.push_back(startUpProcess(self, indexOnly));
        warm.push_back(startUpProcess(self, journal));
        // The program never gets to write a cache before it ends: the
        // folder stays without one for this run.
        QFile::rename(cache, aside);
        cold.push_back(startUpProcess(self, journal));
        QFile::rename(aside, cache);
    }
    row("empty index, no entries, whole program", median(none));
    row("100-year index, no entries", median(alone));
    row("100 years with entries, warm search cache", median(warm));
    row("100 years with entries, no search cache", median(cold));
    std::printf("  %-52s %10.2f x\n", "index alone / empty", median(alone) / median(none));
    std::printf("  %-52s %10.2f x  (target: at most 1.35, aim 1.1)\n", "with entries, warm cache / empty",
                median(warm) / median(none));
    std::printf("  %-52s %10.2f x  (target: at most 1.35, aim 1.1)\n", "with entries, no cache / empty",
                median(cold) / median(none));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--start-up-child") == 0)
        return childStartUp(argc, argv);
    Application app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    ErrorBox::setPresenter(
        [](const QString &, const QString &text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });
    Clock::setSource([] { return QDate(2020, 6, 15); });
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    // The search's cache, which the main window writes once it has painted,
    // goes into a folder of the benchmark's own, never the person's.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    const int runs = 7;
    double startupEmpty = 0;
    std::printf("load average at the start: %s (%d cores)\n", qPrintable(MachineLoad::averages()),
                QThread::idealThreadCount());

    const QByteArray sorted = hundredYears(1921, 100, false);
    const QByteArray reversed = hundredYears(1921, 100, true);
    int nodeCount = 0;
    {
        TreeNodes nodes;
        write(QStringLiteral("Quillory.qix"), sorted);
        nodes.loadFromFile(QStringLiteral("Quillory.qix"));
        nodes.forEach([&](TreeNode *) { ++nodeCount; });
    }
    std::printf("Date tree of 100 years: %d nodes, index file %lld bytes (median of %d runs)\n", nodeCount,
                qlonglong(sorted.size()), runs);

    auto compare = [](const TreeNode *a, const TreeNode *b) { return CompareNodes(a, b, 0); };
    row("load index file", repeat(runs, [] {
            TreeNodes nodes;
            return timeMs([&] { nodes.loadFromFile(QStringLiteral("Quillory.qix")); });
        }));
    {
        TreeNodes nodes;
        nodes.loadFromFile(QStringLiteral("Quillory.qix"));
        row("image rule over every node", repeat(runs, [&] {
                return timeMs([&] { nodes.forEach([](TreeNode *n) { n->imageIndex = n->selectedIndex = n->level; }); });
            }));
        row("save index file",
            repeat(runs, [&] { return timeMs([&] { nodes.saveToFile(QStringLiteral("out.qix")); }); }));
        row("first sort after load (lists in order)", timeMs([&] { nodes.sortSiblings(compare); }));
        row("paint-time sort, already in order",
            repeat(runs, [&] { return timeMs([&] { nodes.sortSiblings(compare); }); }));
        row("paint-time sort after one new day node", repeat(runs, [&] {
                TreeNode *month = nodes.roots().back()->children.back().get();
                TreeNode *added = nodes.add(month, label(1, EntryTitle::dayMarker()));
                const double ms = timeMs([&] { nodes.sortSiblings(compare); });
                nodes.remove(added);
                return ms;
            }));
    }
    write(QStringLiteral("reversed.qix"), reversed);
    row("paint-time sort after loading a reversed index", repeat(runs, [&] {
            TreeNodes nodes;
            nodes.loadFromFile(QStringLiteral("reversed.qix"));
            return timeMs([&] { nodes.sortSiblings(compare); });
        }));

    std::printf("\nStart-up until the main window has painted once (median of %d runs)\n", runs);
    struct Case
    {
        const char *name;
        QByteArray index;
    };
    for (const Case &c : {Case{"empty index", QByteArray()}, Case{"100-year index", sorted}}) {
        write(QStringLiteral("Quillory.qix"), c.index);
        double construct = 0;
        startUpInProcess(&construct); // warm caches
        std::vector<double> constructs;
        const double inProcess = repeat(runs, [&] {
            write(QStringLiteral("Quillory.qix"), c.index);
            const double ms = startUpInProcess(&construct);
            constructs.push_back(construct);
            return ms;
        });
        const double process = repeat(runs, [&] {
            write(QStringLiteral("Quillory.qix"), c.index);
            return startUpProcess(self);
        });
        std::printf(" %s\n", c.name);
        row("  whole program, new process", process);
        row("  main window built, shown, painted (in process)", inProcess);
        row("  of which building the main window", median(constructs));
        if (c.index.isEmpty())
            startupEmpty = process;
        else
            std::printf("  %-52s %10.2f x  (target: within 1.5 x)\n", "100 years / empty, whole program",
                        process / startupEmpty);
    }
    // More runs than above: four folders' figures are set against one
    // another, and each run is short.
    startUpWithEntries(self, sorted, 15);

    std::printf("\nHint preview: time to the hint text (median of %d runs)\n", runs);
    {
        write(QStringLiteral("Quillory.qix"), Cp932::encode(QStringLiteral("2020年\r\n\t6月\r\n\t\t15日\r\n")).value());
        TMainForm form(QDir::currentPath());
        form.show();
        form.TreeView->expandAll();
        QCoreApplication::processEvents();
        const QAbstractItemModel *tree = form.TreeView->model();
        const QModelIndex day = tree->index(0, 0, tree->index(0, 0, tree->index(0, 0)));
        HintInfo info;
        info.HintControl = form.TreeView;
        info.CursorPos = form.TreeView->visualRect(day).center();
        const QString entry = Cp932::decode(EntryTitle::forDate(QDate(2020, 6, 15))) + QStringLiteral(".TXT");
        const QByteArray firstLine = Cp932::encode(QStringLiteral("晴れ。朝から散歩に出かけた。\r\n")).value();
        auto hint = [&] {
            return repeat(runs * 3, [&] {
                QString text;
                bool canShow = true;
                return timeMs([&] { form.ApplicationShowHint(text, canShow, info); });
            });
        };
        QByteArray small = firstLine;
        while (small.size() < 100)
            small += 'x';
        write(entry, small);
        const double smallMs = hint();
        QByteArray large = firstLine;
        large.reserve(50 * 1024 * 1024);
        while (large.size() < 50 * 1024 * 1024)
            large += "The rest of a very long entry, line after line.\r\n";
        write(entry, large);
        const double largeMs = hint();
        row("100-byte entry", smallMs);
        row("50 MB entry, short first line", largeMs);
        std::printf("  %-52s %10.2f x  (target: the same within noise)\n", "50 MB / 100 bytes", largeMs / smallMs);
        QFile::remove(entry);
    }

    std::printf("\nA 10 MB entry (median of %d runs)\n", runs);
    QByteArray big;
    const QByteArray bigLine =
        Cp932::encode(
            QStringLiteral("今日は朝から雨が降っていたので、家で本を読んで過ごした。Quillory 日記のテスト行です。\r\n"))
            .value();
    while (big.size() < 10 * 1024 * 1024)
        big += bigLine;
    const QByteArray title = EntryTitle::forDate(QDate(2020, 6, 15));
    const QString fileName = Cp932::decode(title) + QStringLiteral(".TXT");
    write(fileName, big);
    QMdiArea area;
    row("open (read, decode, fill the editor)", repeat(runs, [&] {
            TMemoForm *form = nullptr;
            const double ms = timeMs([&] { form = TMemoForm::create(&area, QDir::currentPath(), title); });
            delete form;
            return ms;
        }));
    row("save after one change (encode, write, replace)", repeat(runs, [&] {
            TMemoForm *form = TMemoForm::create(&area, QDir::currentPath(), title);
            form->Memo->moveCursor(QTextCursor::End);
            form->Memo->insertPlainText(QStringLiteral("x"));
            const double ms = timeMs([&] { delete form; });
            write(fileName, big);
            return ms;
        }));
    std::printf("\nload average at the end: %s\n", qPrintable(MachineLoad::averages()));
    return 0;
}
