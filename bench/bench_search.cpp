// Figures for the search over a journal of 100 years (one entry a day in the
// three places an entry may lie, made by JournalCorpus): the start-up sweep
// with a warm cache and with none, query times beside ripgrep's over the same
// folder, the first search after start, the answer drawn in the results
// list, the memory the journal adds, and start-up to the first paint against
// an empty folder. Prints milliseconds; passes or fails nothing.
//
//   bench_search [runs per query, default 30]
//
// Needs a display platform: run it with QT_QPA_PLATFORM=offscreen when there
// is no display. ripgrep (Debian's package, which scripts/deps.sh test
// installs) is the peer; without it its columns stay empty.

#include "app/FMain.h"
#include "app/search/SearchController.h"
#include "app/search/SearchPane.h"
#include "bench/JournalCorpus.h"
#include "bench/MachineLoad.h"
#include "launch/Application.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/ErrorBox.h"
#include "search/CorpusSearch.h"
#include "search/CorpusStore.h"
#include "search/JournalSweep.h"
#include "search/SearchCacheFile.h"
#include "search/SearchResultsModel.h"
#include "search/SearchService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace Quillory;

namespace {

constexpr int FirstYear = 1925;
constexpr int Years = 100;

struct Figures
{
    double median = 0;
    double worst = 0;
};

Figures figures(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return Figures{v[v.size() / 2], v.back()};
}

double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

Figures repeat(int runs, const std::function<double()> &oneRun)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i)
        v.push_back(oneRun());
    return figures(v);
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Processor time the process has used, on all its threads: a query over
// a large journal goes through its older years on a second thread.
double processCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Blanks that fill a label to a width in columns: printf counts bytes, and
// a Japanese character takes three bytes and two columns.
QByteArray padding(const char *label, int width)
{
    int columns = 0;
    for (const QChar c : QString::fromUtf8(label))
        columns += c.unicode() >= 0x1100 ? 2 : 1;
    return QByteArray(std::max(1, width - columns), ' ');
}

void header(const char *text)
{
    std::printf("\n%s\n", text);
    std::fflush(stdout);
}

void row(const char *what, Figures f, const char *unit = "ms")
{
    std::printf("  %s%s median %9.2f %s   worst %9.2f %s\n", what, padding(what, 46).constData(), f.median, unit,
                f.worst, unit);
    std::fflush(stdout);
}

// A child process of this program, for figures that need a fresh process:
// its standard output is the figure.
QByteArray child(const QStringList &arguments, const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), arguments);
    p.waitForFinished(300000);
    return p.readAllStandardOutput().trimmed();
}

// Whether the widget it watches has painted.
class FirstPaint final : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The first paint of the results list once it has been given an answer.
class AnswerPainted final : public QObject
{
public:
    bool shown = false;
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && shown)
            painted = true;
        return false;
    }
};

// Start-up as a person starts the program: a new process, Qt, fonts, the
// main window until it has painted once. Says "painted" then, on a line of
// its own, and waits to be ended: the parent times until that line, so that
// ending the process (and what the search began after the paint) is not
// counted.
int childStartUp(int argc, char **argv)
{
    Application app(argc, argv);
    ErrorBox::setPresenter([](const QString &, const QString &) {});
    TMainForm form(QDir::currentPath());
    FirstPaint first;
    form.installEventFilter(&first);
    form.show();
    while (!first.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("painted\n");
    std::fflush(stdout);
    std::getchar();
    std::_Exit(0);
}

// The resident memory of the whole program (KiB): once the main window is
// built (the date tree loaded), and once the search has read the journal in
// the working folder and answered one query.
int childResident(int argc, char **argv)
{
    Application app(argc, argv);
    ErrorBox::setPresenter([](const QString &, const QString &) {});
    Clock::setSource([] { return QDate(FirstYear + Years, 6, 15); });
    auto form = std::make_unique<TMainForm>(QDir::currentPath());
    const qint64 built = residentKiB();
    QSignalSpy finished(form->findChild<SearchService *>(), &SearchService::sweepFinished);
    form->show();
    finished.wait(600000);
    // One query, as a person would have run by now.
    QSignalSpy shown(form->findChild<SearchController *>(), &SearchController::resultsShown);
    form->SearchEdit->setText(QStringLiteral("雨"));
    shown.wait(60000);
    QCoreApplication::processEvents();
    std::printf("%lld %lld\n", built, residentKiB());
    std::fflush(stdout);
    std::_Exit(0);
}

// The resident memory a store of the journal adds, read from the cache.
int childStoreResident(const QString &journal, const QString &cache)
{
    const qint64 before = residentKiB();
    CorpusStore store;
    store.reset(*SearchCacheFile::read(cache, journal));
    const qint64 after = residentKiB();
    std::printf("%lld %zu %zu\n", after - before, store.snapshot()->entryCount, store.snapshot()->textUnits);
    std::fflush(stdout);
    std::_Exit(0);
}

double startUpProcess(const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-up-child")});
    while (!p.canReadLine() && p.waitForReadyRead(60000)) {
    }
    const double ms = msSince(t);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return ms;
}

QString indexOf100Years()
{
    QString out;
    for (int y = FirstYear; y < FirstYear + Years; ++y) {
        out += QStringLiteral(u"%1年\r\n").arg(y);
        for (int m = 1; m <= 12; ++m) {
            out += QStringLiteral(u"\t%1月\r\n").arg(m);
            for (int d = 1; d <= QDate(y, m, 1).daysInMonth(); ++d)
                out += QStringLiteral(u"\t\t%1日\r\n").arg(d);
        }
    }
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// ripgrep run as a person would run it over the journal folder: one word
// counted in every file, or, for several words, the files that hold the
// first listed (rg -l) and the others counted in those, one word after
// another, the files handed over as xargs hands them (128 KiB of names to a
// run). Returns how many files hold every word.
qsizetype ripgrep(const QString &rg, const QStringList &words, const QString &journal)
{
    QStringList files{journal};
    for (qsizetype i = 0; i < words.size(); ++i) {
        const bool last = i == words.size() - 1;
        const QStringList options{QStringLiteral("-E"), QStringLiteral("shift_jis"),
                                  last ? QStringLiteral("-cH") : QStringLiteral("-l"), QStringLiteral("--"),
                                  words.at(i)};
        QStringList found;
        for (qsizetype from = 0; from < files.size();) {
            QStringList batch;
            qsizetype bytes = 0;
            for (; from < files.size(); ++from) {
                const qsizetype next = files.at(from).toUtf8().size() + 1;
                if (!batch.isEmpty() && bytes + next > 128 * 1024)
                    break;
                bytes += next;
                batch.append(files.at(from));
            }
            QProcess p;
            p.start(rg, options + batch);
            p.waitForFinished(600000);
            for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
                // -c gives "path:count".
                if (!line.isEmpty())
                    found.append(QString::fromUtf8(last ? line.left(line.lastIndexOf(':')) : line));
            }
        }
        files = std::move(found);
        if (files.isEmpty())
            break;
    }
    return files.size();
}

struct Query
{
    const char *label;
    QString text;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--start-up-child") == 0)
        return childStartUp(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--resident-child") == 0)
        return childResident(argc, argv);
    if (argc > 3 && qstrcmp(argv[1], "--store-child") == 0) {
        QCoreApplication app(argc, argv);
        return childStoreResident(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }

    // Everything this program writes goes into one temporary folder: the
    // journals and the person's cache folder alike.
    QTemporaryDir scratch;
    qputenv("XDG_CACHE_HOME", QDir(scratch.path()).filePath(QStringLiteral("cache")).toUtf8());
    Application app(argc, argv);
    ErrorBox::setPresenter(
        [](const QString &, const QString &text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });
    Clock::setSource([] { return QDate(FirstYear + Years, 6, 15); });
    const int runs = argc > 1 ? std::max(3, QByteArray(argv[1]).toInt()) : 30;
    const int peerRuns = std::max(3, runs / 6);
    std::printf("load average at the start: %s (%d cores)\n", qPrintable(MachineLoad::averages()),
                QThread::idealThreadCount());

    const QString journal = QDir(scratch.path()).filePath(QStringLiteral("journal"));
    const QString empty = QDir(scratch.path()).filePath(QStringLiteral("empty"));
    QDir().mkpath(journal);
    QDir().mkpath(empty);
    QElapsedTimer t;
    t.start();
    const JournalCorpus::Written written = JournalCorpus::write(journal, FirstYear, Years);
    writeFile(QDir(journal).filePath(QStringLiteral("Quillory.qix")), Cp932::encode(indexOf100Years()).value());
    std::printf("Journal of %d years (%d to %d): %d entries, %.1f MB of code page 932, "
                "a third each in the folder, in M月 and in Y年/M月 (written in %.0f ms)\n",
                Years, FirstYear, FirstYear + Years - 1, written.entries, written.bytes / 1e6, msSince(t));
    std::printf("Medians and worst cases of %d runs (ripgrep: %d runs). The machine is shared with other "
                "builds: worst cases include their interference.\n",
                runs, peerRuns);

    // --- the sweep ----------------------------------------------------------
    header("Start-up sweep (on its own thread, after the first paint; files in the page cache)");
    const QString cacheFile = SearchCacheFile::pathFor(journal);
    const std::atomic<bool> stop{false};
    std::vector<double> cold;
    for (int i = 0; i < 3; ++i) {
        QFile::remove(cacheFile);
        SearchService service(journal);
        QSignalSpy finished(&service, &SearchService::sweepFinished);
        t.restart();
        service.start();
        finished.wait(600000);
        cold.push_back(msSince(t));
    }
    row("no cache: read every file, write the cache", figures(cold));
    std::vector<double> warm;
    for (int i = 0; i < 7; ++i) {
        SearchService service(journal);
        QSignalSpy finished(&service, &SearchService::sweepFinished);
        t.restart();
        service.start();
        finished.wait(600000);
        warm.push_back(msSince(t));
    }
    row("warm cache: read it, look at every file", figures(warm));
    {
        CorpusStore store;
        row("  of which reading the cache", repeat(7, [&] {
                QElapsedTimer r;
                r.start();
                store.reset(*SearchCacheFile::read(cacheFile, journal));
                return msSince(r);
            }));
        row("  of which looking at every file, none read", repeat(7, [&] {
                QElapsedTimer r;
                r.start();
                JournalSweep::run(store, journal, stop);
                return msSince(r);
            }));
    }
    std::printf("  cache file: %.1f MB\n", QFileInfo(cacheFile).size() / 1e6);

    // --- queries --------------------------------------------------------------
    CorpusStore store;
    store.reset(*SearchCacheFile::read(cacheFile, journal));
    const auto snapshot = store.snapshot();
    const std::vector<Query> queries = {
        {"1 character: 雨", QStringLiteral("雨")},         {"1 character in every entry: の", QStringLiteral("の")},
        {"2 characters: 散歩", QStringLiteral("散歩")},    {"4 characters: 図書館で", QStringLiteral("図書館で")},
        {"no match: 象の鼻", QStringLiteral("象の鼻")},    {"no match, ASCII: xyzzy", QStringLiteral("xyzzy")},
        {"two words: 雨 散歩", QStringLiteral("雨 散歩")},
    };
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    header("Query time: the search in memory beside `rg -E shift_jis -c QUERY` over the folder");
    std::printf("  Wall clock, and the processor time of the searching threads together (which other\n"
                "  programs on the machine do not stretch). ratio: the search's median over ripgrep's. rg files: the\n"
                "  files ripgrep found (it folds no widths or kana, so it may find fewer).\n"
                "  Two words, as a person asks ripgrep for files that hold both: `rg -l -E shift_jis W1`, then\n"
                "  `rg -c -E shift_jis W2` over the files it named; the time of both.\n");
    if (rg.isEmpty())
        std::printf("  ripgrep (rg) is not installed: its columns stay empty (scripts/deps.sh test installs it).\n");
    std::printf("  %-30s %8s %21s %21s %20s %8s %7s\n", "query", "entries", "wall median (worst)", "cpu median (worst)",
                "rg median (worst)", "rg files", "ratio");
    for (const Query &q : queries) {
        const SearchQuery query(q.text, false);
        size_t entries = 0;
        std::vector<double> cpu;
        const Figures ours = repeat(runs, [&] {
            const double cpuBefore = processCpuMs();
            QElapsedTimer r;
            r.start();
            entries = CorpusSearch::run(*snapshot, query)->size();
            const double ms = msSince(r);
            cpu.push_back(processCpuMs() - cpuBefore);
            return ms;
        });
        const Figures ourCpu = figures(cpu);
        Figures peer;
        qsizetype peerFiles = 0;
        if (!rg.isEmpty()) {
            peer = repeat(peerRuns, [&] {
                QElapsedTimer r;
                r.start();
                peerFiles = ripgrep(rg, query.words(), journal);
                return msSince(r);
            });
        }
        std::printf("  %s%s %8zu %9.2f (%6.2f) ms %9.2f (%6.2f) ms %9.0f (%5.0f) ms %8lld %7.3f\n", q.label,
                    padding(q.label, 30).constData(), entries, ours.median, ours.worst, ourCpu.median, ourCpu.worst,
                    peer.median, peer.worst, qlonglong(peerFiles), peer.median > 0 ? ours.median / peer.median : 0.0);
        std::fflush(stdout);
    }

    // --- the first search after start -----------------------------------------
    header("First search after start: 雨 set in the field once the main window has painted, until the answer "
           "holds every entry that has it");
    {
        QDir::setCurrent(journal);
        const size_t all = CorpusSearch::run(*snapshot, SearchQuery(QStringLiteral("雨"), false))->size();
        auto firstSearch = [&](bool cold) {
            if (cold)
                QFile::remove(cacheFile);
            QElapsedTimer r;
            r.start();
            auto form = std::make_unique<TMainForm>(QDir::currentPath());
            FirstPaint first;
            form->installEventFilter(&first);
            form->show();
            while (!first.painted)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            form->SearchEdit->setText(QStringLiteral("雨"));
            const SearchResultsModel *model =
                qobject_cast<const SearchResultsModel *>(form->SearchResults->ResultsList->model());
            while (!model->showsResults() || size_t(model->rowCount()) < all)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const double ms = msSince(r);
            // The cache written before the window goes, as a person's run
            // would have it.
            while (form->findChild<SearchService *>()->isSweeping())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            form->removeEventFilter(&first);
            return ms;
        };
        row("no cache", repeat(3, [&] { return firstSearch(true); }));
        row("warm cache", repeat(7, [&] { return firstSearch(false); }));
        QDir::setCurrent(scratch.path());
    }

    // --- end to end -----------------------------------------------------------
    header("Typed to drawn: the text set in the search field until the results list has painted the answer");
    {
        QDir::setCurrent(journal);
        auto form = std::make_unique<TMainForm>(QDir::currentPath());
        form->resize(1200, 800);
        QSignalSpy finished(form->findChild<SearchService *>(), &SearchService::sweepFinished);
        form->show();
        finished.wait(600000);
        // Counts only the paints that follow the answer: the list may
        // paint the answer within the same turn of the event loop that
        // delivered it.
        AnswerPainted paint;
        QObject::connect(form->findChild<SearchController *>(), &SearchController::resultsShown, &paint,
                         [&paint] { paint.shown = true; });
        QWidget *viewport = form->SearchResults->ResultsList->viewport();
        viewport->installEventFilter(&paint);
        for (const Query &q : queries) {
            const Figures f = repeat(runs, [&] {
                form->SearchEdit->clear();
                // The empty field's section painted, nothing left over.
                for (int i = 0; i < 3; ++i)
                    QCoreApplication::processEvents();
                paint.shown = false;
                paint.painted = false;
                QElapsedTimer r;
                r.start();
                form->SearchEdit->setText(q.text);
                while (!paint.painted)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                return msSince(r);
            });
            row(q.label, f);
        }
        form.reset();
        QDir::setCurrent(scratch.path());
    }

    // --- memory ---------------------------------------------------------------
    header("Resident memory");
    {
        const QList<QByteArray> store =
            child({QStringLiteral("--store-child"), journal, cacheFile}, scratch.path()).split(' ');
        std::printf("  %-46s %9.1f MB  (%s entries, %.1f MB of folded UTF-16)\n", "the search's store of 100 years",
                    store.value(0).toLongLong() / 1024.0, store.value(1).constData(),
                    store.value(2).toLongLong() * 2 / 1e6);
        std::vector<double> added, tree, rest;
        for (int i = 0; i < 3; ++i) {
            const QList<QByteArray> none = child({QStringLiteral("--resident-child")}, empty).split(' ');
            const QList<QByteArray> full = child({QStringLiteral("--resident-child")}, journal).split(' ');
            added.push_back((full.value(1).toLongLong() - none.value(1).toLongLong()) / 1024.0);
            tree.push_back((full.value(0).toLongLong() - none.value(0).toLongLong()) / 1024.0);
            rest.push_back(added.back() - tree.back());
        }
        row("whole program, 100 years minus an empty folder", figures(added), "MB");
        row("  of which the main window with its date tree", figures(tree), "MB");
        // The empty folder's answer draws no row: the glyphs of 26,000
        // results' dates and text are counted here too.
        row("  the rest: the search, its answer to 雨 drawn", figures(rest), "MB");
    }

    // --- start-up ------------------------------------------------------------
    header("Start-up until the main window has painted once, whole program in a new process");
    {
        for (int i = 0; i < 2; ++i) // warm the page cache and the fonts
            startUpProcess(empty);
        const Figures none = repeat(runs / 2, [&] { return startUpProcess(empty); });
        const Figures full = repeat(runs / 2, [&] { return startUpProcess(journal); });
        QFile::remove(cacheFile);
        const Figures noCache = repeat(runs / 2, [&] { return startUpProcess(journal); });
        row("empty folder", none);
        row("100 years, index and entries, warm cache", full);
        row("100 years, no cache", noCache);
        std::printf("  %-46s %9.2f x  (target: at most 1.35, aim 1.1)\n", "100 years / empty, medians",
                    full.median / none.median);
        std::printf("  %-46s %9.2f x\n", "100 years without a cache / empty, medians", noCache.median / none.median);
    }
    std::printf("\nload average at the end: %s\n", qPrintable(MachineLoad::averages()));
    return 0;
}
