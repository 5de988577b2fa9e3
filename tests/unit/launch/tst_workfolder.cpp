/*
 * Checks how the program picks, enters and reports its work folder, on a throwaway machine built
 * for each row that touches the disk. A test builds a Machine, lays out files and links, takes a
 * listing of the tree, calls enter() or enterDefault(), then compares the outcome, the working
 * directory and a second listing. The working directory and the environment belong to the whole
 * process, so the Machine must exist before the call and puts both back when it goes. The message
 * rows build outcomes by hand and need no disk.
 */
#include "launch/core/UserConfig.h"
#include "launch/core/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <unistd.h>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// What the machine gets before the start, at a path from the scratch root.
struct Prepared
{
    enum class Kind { Folder, File, Removed };
    Kind kind;
    QString path;
};
using Preparation = QList<Prepared>;

Prepared madeFolder(const QString &path)
{
    return {Prepared::Kind::Folder, path};
}

Prepared madeFile(const QString &path)
{
    return {Prepared::Kind::File, path};
}

Prepared removed(const QString &path)
{
    return {Prepared::Kind::Removed, path};
}

// A scratch machine: a home folder, a configuration folder, and a place the
// program was started from, each empty; HOME and XDG_CONFIG_HOME point at
// them while it lives, and the working directory is the start folder.
class Machine final
{
public:
    // The old folder and variables are captured in the initializer list, before the body
    // overwrites them, so the destructor has the values to put back.
    Machine()
        : m_previous(QDir::currentPath())
        , m_home(qgetenv("HOME"))
        , m_config(qgetenv("XDG_CONFIG_HOME"))
    {
        QVERIFY(m_dir.isValid());
        for (const QString &name : {u"home"_s, u"config"_s, u"start"_s})
            QVERIFY(QDir(m_dir.path()).mkdir(name));
        qputenv("HOME", QFile::encodeName(path(u"home"_s)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(u"config"_s)));
        QVERIFY(QDir::setCurrent(path(u"start"_s)));
    }

    ~Machine()
    {
        // The working directory leaves the scratch tree first; m_dir deletes that tree only after
        // this body has run.
        QDir::setCurrent(m_previous);
        qputenv("HOME", m_home);
        qputenv("XDG_CONFIG_HOME", m_config);
    }

    // cleanPath drops a lone dot, so path(".") is the root itself and "@/home/memo.txt" turns into
    // root/home/memo.txt with no "/./" in it. The outcome paths are compared as text, so this
    // spelling matters.
    QString path(const QString &relative) const { return QDir::cleanPath(m_dir.filePath(relative)); }

    void mkdir(const QString &relative) const { QVERIFY(QDir().mkpath(path(relative))); }

    void write(const QString &relative, const QByteArray &bytes) const
    {
        // Opening a file for writing does not make its folder, and config/quillory is not there on
        // a new machine.
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile f(path(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    void prepare(const Prepared &step) const
    {
        switch (step.kind) {
        case Prepared::Kind::Folder:
            mkdir(step.path);
            return;
        case Prepared::Kind::File:
            write(step.path, "x");
            return;
        case Prepared::Kind::Removed:
            // Takes the folder itself away along with its contents. For "home" this leaves HOME
            // pointing at a path that no longer exists.
            QVERIFY(QDir(path(step.path)).removeRecursively());
            return;
        }
        QFAIL("a preparation this test does not know");
    }

    // Every file and folder below the scratch root, for seeing what a
    // refused start left behind.
    QStringList everything() const
    {
        QStringList found;
        const QDir root(m_dir.path());
        // A std::function rather than a plain lambda, because the walk calls itself by name for
        // each subfolder.
        std::function<void(const QString &)> walk = [&](const QString &folder) {
            // Hidden brings in dot files, and System brings in links whose target is missing,
            // which QDir otherwise leaves out. Sorting by name gives two listings of an unchanged
            // tree the same order.
            for (const QFileInfo &info : QDir(folder).entryInfoList(
                     QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
                found.append(root.relativeFilePath(info.filePath()));
                // isDir() follows links, so without the second test a link to a folder would be
                // walked too and its contents listed twice. The link is still listed under its own
                // name.
                if (info.isDir() && !info.isSymLink())
                    walk(info.filePath());
            }
        };
        walk(m_dir.path());
        return found;
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
    QByteArray m_home;
    QByteArray m_config;
};

const QStringList EmptyMachine{u"config"_s, u"home"_s, u"start"_s};

} // namespace

// Each slot ending in _data fills the table for the slot it is named after, which then runs once
// per row; namedButNotEnterable has no table and runs once.
class TestWorkFolder final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void named_data();
    void named();
    void namedButNotEnterable();
    void defaultFolder_data();
    void defaultFolder();
    void messages_data();
    void messages();
};

void TestWorkFolder::named_data()
{
    // An "@" in the argument is replaced by the scratch root when the row runs, since the root is
    // not known while the table is built.
    QTest::addColumn<QString>("argument");
    QTest::addColumn<WorkFolder::Problem>("problem");
    QTest::addColumn<QString>("entered"); // the working directory afterwards

    using P = WorkFolder::Problem;
    QTest::newRow("an absolute path") << u"@/home/日記"_s << P::None << u"home/日記"_s;
    // The start folder is the working directory, so this resolves as root/start/../home/日記.
    QTest::newRow("relative to where it started") << u"../home/日記"_s << P::None << u"home/日記"_s;
    // The working directory is compared with links resolved, so the expected folder is the link's
    // target.
    QTest::newRow("through a link") << u"@/link"_s << P::None << u"home/日記"_s;
    QTest::newRow("missing") << u"../home/日誌"_s << P::Missing << u"start"_s;
    QTest::newRow("missing on the way") << u"@/nowhere/日記"_s << P::Missing << u"start"_s;
    QTest::newRow("a file") << u"@/home/memo.txt"_s << P::NotAFolder << u"start"_s;
    QTest::newRow("a broken link") << u"@/broken"_s << P::Missing << u"start"_s;
}

void TestWorkFolder::named()
{
    QFETCH(QString, argument);
    QFETCH(WorkFolder::Problem, problem);
    QFETCH(QString, entered);
    Machine machine;
    machine.mkdir(u"home/日記"_s);
    machine.write(u"home/memo.txt"_s, "x");
    QVERIFY(QFile::link(machine.path(u"home/日記"_s), machine.path(u"link"_s)));
    // Nothing is ever made at "gone", so this link leads nowhere.
    QVERIFY(QFile::link(machine.path(u"gone"_s), machine.path(u"broken"_s)));
    const QStringList before = machine.everything();

    argument.replace(u"@"_s, machine.path(u"."_s));
    const WorkFolder::Outcome outcome = WorkFolder::enter(argument);
    QCOMPARE(outcome.problem, problem);
    // The path comes back exactly as it was given, even when relative or a link, not resolved to
    // where it leads.
    QCOMPARE(outcome.path, argument);
    QVERIFY(!outcome.configured);
    // Both sides are made canonical, as the scratch root may itself be reached through a link.
    QCOMPARE(QDir::current().canonicalPath(), QDir(machine.path(entered)).canonicalPath());
    QCOMPARE(machine.everything(), before); // nothing made, even where it failed
}

void TestWorkFolder::namedButNotEnterable()
{
    if (::geteuid() == 0)
        QSKIP("root enters every folder");
    Machine machine;
    machine.mkdir(u"locked"_s);
    // Read permission alone lets the folder be listed but not entered; entering takes the execute
    // bit.
    QVERIFY(QFile::setPermissions(machine.path(u"locked"_s), QFileDevice::ReadOwner));
    const WorkFolder::Outcome outcome = WorkFolder::enter(machine.path(u"locked"_s));
    // Permissions go back before the checks, because a failing QCOMPARE returns at once and would
    // skip this.
    QFile::setPermissions(machine.path(u"locked"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(outcome.problem, WorkFolder::Problem::CannotEnter);
    QCOMPARE(QDir::current().canonicalPath(), QDir(machine.path(u"start"_s)).canonicalPath());
}

void TestWorkFolder::defaultFolder_data()
{
    QTest::addColumn<QByteArray>("config"); // quillory.conf; empty: no file
    QTest::addColumn<Preparation>("prepare");
    QTest::addColumn<WorkFolder::Problem>("problem");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("folder"); // the outcome's path, from the scratch root
    QTest::addColumn<QStringList>("made"); // what the start added

    using P = WorkFolder::Problem;
    QTest::newRow("first start: ~/Quillory is made")
        << QByteArray() << Preparation{} << P::None << false << u"home/Quillory"_s << QStringList{u"home/Quillory"_s};
    QTest::newRow("later starts: ~/Quillory is there") << QByteArray() << Preparation{madeFolder(u"home/Quillory"_s)}
                                                       << P::None << false << u"home/Quillory"_s << QStringList{};
    // Only the last level may be made: with its parent gone, ~/Quillory is refused and the listing
    // stays as it was.
    QTest::newRow("a home that is missing is not made")
        << QByteArray() << Preparation{removed(u"home"_s)} << P::CannotCreate << false << u"home/Quillory"_s
        << QStringList{};
    QTest::newRow("~/Quillory is a file") << QByteArray() << Preparation{madeFile(u"home/Quillory"_s)} << P::NotAFolder
                                          << false << u"home/Quillory"_s << QStringList{};
    QTest::newRow("chosen under ~/") << "[Journal]\nFolder=~/日記\n"_ba << Preparation{madeFolder(u"home/日記"_s)}
                                     << P::None << true << u"home/日記"_s << QStringList{};
    QTest::newRow("chosen: the home folder itself")
        << "[Journal]\nFolder=~\n"_ba << Preparation{} << P::None << true << u"home"_s << QStringList{};
    // The section and key in lower case, spaces around the equals sign, quotes and CRLF line ends
    // must all be accepted. The folder exists under both home and start, so resolving from the
    // wrong base would enter the wrong one instead of merely failing.
    QTest::newRow("chosen relative: from the home folder, not from where it started")
        << "[journal]\r\nfolder = \"書き物/日記\"\r\n"_ba
        << Preparation{madeFolder(u"home/書き物/日記"_s), madeFolder(u"start/書き物/日記"_s)} << P::None << true
        << u"home/書き物/日記"_s << QStringList{};
    QTest::newRow("chosen absolute") << "[Journal]\nFolder=@/elsewhere\n"_ba << Preparation{madeFolder(u"elsewhere"_s)}
                                     << P::None << true << u"elsewhere"_s << QStringList{};
    // Unlike the default ~/Quillory, a folder the person chose is not made when it is missing.
    QTest::newRow("chosen but missing: nothing is made")
        << "[Journal]\nFolder=~/日記\n"_ba << Preparation{} << P::Missing << true << u"home/日記"_s << QStringList{};
    QTest::newRow("an empty choice is no choice") << "[Journal]\nFolder=\n"_ba << Preparation{} << P::None << false
                                                  << u"home/Quillory"_s << QStringList{u"home/Quillory"_s};
    // The commented-out folder does exist, so reading the line by mistake would succeed and show
    // up as a configured outcome at home/日記. The next row relies on the same trick.
    QTest::newRow("a commented-out choice is no choice")
        << "[Journal]\n;Folder=~/日記\n"_ba << Preparation{madeFolder(u"home/日記"_s)} << P::None << false
        << u"home/Quillory"_s << QStringList{u"home/Quillory"_s};
    QTest::newRow("the key in another section is no choice")
        << "[Window]\nFolder=~/日記\n"_ba << Preparation{madeFolder(u"home/日記"_s)} << P::None << false
        << u"home/Quillory"_s << QStringList{u"home/Quillory"_s};
}

void TestWorkFolder::defaultFolder()
{
    QFETCH(QByteArray, config);
    QFETCH(Preparation, prepare);
    QFETCH(WorkFolder::Problem, problem);
    QFETCH(bool, configured);
    QFETCH(QString, folder);
    QFETCH(QStringList, made);
    Machine machine;
    for (const Prepared &step : prepare) {
        machine.prepare(step);
        // A QVERIFY that fails inside prepare() returns only from that helper, so the test has to
        // stop itself here.
        if (QTest::currentTestFailed())
            return;
    }
    // With no bytes there is no file at all, which is a different case from a file with an empty
    // Folder.
    if (!config.isEmpty())
        machine.write(u"config/quillory/quillory.conf"_s, config.replace("@", QFile::encodeName(machine.path(u"."_s))));
    QCOMPARE(UserConfig::path(), machine.path(u"config/quillory/quillory.conf"_s));
    // Taken after the preparation and the configuration file, so neither counts as something the
    // start added.
    const QStringList before = machine.everything();

    const WorkFolder::Outcome outcome = WorkFolder::enterDefault();
    QCOMPARE(outcome.problem, problem);
    QCOMPARE(outcome.configured, configured);
    QCOMPARE(outcome.path, machine.path(folder));
    // A start that fails must leave the working directory where it was.
    const QString expectedCurrent = problem == WorkFolder::Problem::None ? folder : u"start"_s;
    QCOMPARE(QDir::current().canonicalPath(), QDir(machine.path(expectedCurrent)).canonicalPath());
    // What remains after striking out the old names is what the start added. On a first start,
    // config, home and start are struck from config, home, home/Quillory and start, leaving
    // home/Quillory.
    QStringList added = machine.everything();
    for (const QString &old : before)
        added.removeOne(old);
    QCOMPARE(added, made);
}

void TestWorkFolder::messages_data()
{
    QTest::addColumn<WorkFolder::Outcome>("outcome");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("message");

    using P = WorkFolder::Problem;
    // Must agree with the XDG_CONFIG_HOME that messages() sets, since the text for a chosen folder
    // names the configuration file.
    const QString conf = u"/home/someone/.config/quillory/quillory.conf"_s;
    QTest::newRow("missing") << WorkFolder::Outcome{P::Missing, u"日誌"_s, false} << Language::Japanese
                             << u"フォルダ 日誌 がありません"_s;
    QTest::newRow("missing, English") << WorkFolder::Outcome{P::Missing, u"日誌"_s, false} << Language::English
                                      << u"The folder 日誌 does not exist"_s;
    QTest::newRow("chosen and missing")
        << WorkFolder::Outcome{P::Missing, u"/home/someone/日記"_s, true} << Language::Japanese
        << u"フォルダ /home/someone/日記 がありません（%1 の Folder で指定されています）"_s.arg(conf);
    QTest::newRow("chosen and missing, English")
        << WorkFolder::Outcome{P::Missing, u"/home/someone/日記"_s, true} << Language::English
        << u"The folder /home/someone/日記 does not exist (chosen as Folder in %1)"_s.arg(conf);
    QTest::newRow("not a folder") << WorkFolder::Outcome{P::NotAFolder, u"memo.txt"_s, false} << Language::Japanese
                                  << u"memo.txt はフォルダではありません"_s;
    QTest::newRow("not enterable") << WorkFolder::Outcome{P::CannotEnter, u"/x"_s, false} << Language::Japanese
                                   << u"フォルダ /x を開けません"_s;
    QTest::newRow("not made") << WorkFolder::Outcome{P::CannotCreate, u"/home/someone/Quillory"_s, false}
                              << Language::Japanese << u"日記フォルダ /home/someone/Quillory を作れません"_s;
    QTest::newRow("not made, English") << WorkFolder::Outcome{P::CannotCreate, u"/home/someone/Quillory"_s, false}
                                       << Language::English
                                       << u"Cannot make the journal folder /home/someone/Quillory"_s;
    // An outcome without a problem gives an empty text.
    QTest::newRow("no problem") << WorkFolder::Outcome{} << Language::Japanese << QString();
}

void TestWorkFolder::messages()
{
    QFETCH(WorkFolder::Outcome, outcome);
    QFETCH(Language, language);
    QFETCH(QString, message);
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/home/someone/.config");
    // The text is kept and the variable put back before comparing, so a failing row does not leave
    // the made-up folder set for the next one.
    const QString text = WorkFolder::message(outcome, language);
    qputenv("XDG_CONFIG_HOME", saved);
    QCOMPARE(text, message);
}

// Gives the tests a QCoreApplication without needing a display.
QTEST_GUILESS_MAIN(TestWorkFolder)
#include "tst_workfolder.moc"
