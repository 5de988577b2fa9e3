// The program's own folders outside the journal: made private whatever the
// umask, an older looser one tightened, and one that is a link, not a
// folder, or another user's refused; the runtime folder chosen only when
// it is the person's own.

#include "platform/PrivateFolder.h"
#include "platform/UserDirs.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// What stands where the program's folders go before it asks for them.
enum class Before {
    Nothing, // not even the folder that would hold them
    OursOpen, // made by an older version: 0755 folders, 0644 files
    LinkToOurs, // the top folder a link to a private folder of ours
    LinkBelow, // the journal's folder a link
    FileAtName,
    OtherUsersFolder, // the top folder made by another user (root only)
    HolderOpenToAll, // the folder that holds the top one is another user's and world-writable (root only)
    StickyHolder, // the same, but sticky: its owner may still take what is in it (root only)
};

mode_t modeOf(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

bool makeWithMode(const QString &path, mode_t mode)
{
    return ::mkdir(QFile::encodeName(path).constData(), mode) == 0
           && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool putFile(const QString &path, mode_t mode)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("the journal's text") > 0 && f.flush()
           && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

uid_t nobody()
{
    const struct passwd *entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : uid_t(65534);
}

// Sets an environment variable for one scope.
class ScopedVariable final
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name)
        , m_old(qgetenv(name))
        , m_had(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

class TestPrivateFolder final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ensure_data();
    void ensure();
    void checkMakesNothing();
    void readsNoLinkNorPipe();
    void runtimeFolder_data();
    void runtimeFolder();
    void runtimeFolderTakenFirst_data();
    void runtimeFolderTakenFirst();
};

void TestPrivateFolder::ensure_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<PrivateFolder::Problem>("problem");
    QTest::addColumn<QString>("where"); // the folder the outcome names, below the test's folder
    using P = PrivateFolder::Problem;
    QTest::newRow("missing with its parents: all made 0700") << Before::Nothing << P::None << u"xdg/quillory/key"_s;
    QTest::newRow("ours but open: tightened with its files") << Before::OursOpen << P::None << u"xdg/quillory/key"_s;
    QTest::newRow("the top folder a link") << Before::LinkToOurs << P::Link << u"xdg/quillory"_s;
    QTest::newRow("the journal's folder a link") << Before::LinkBelow << P::Link << u"xdg/quillory/key"_s;
    QTest::newRow("a file at the name") << Before::FileAtName << P::NotAFolder << u"xdg/quillory"_s;
    QTest::newRow("another user's folder") << Before::OtherUsersFolder << P::OtherOwner << u"xdg/quillory"_s;
    QTest::newRow("in a folder another user lets anyone write")
        << Before::HolderOpenToAll << P::OpenToOthers << u"xdg"_s;
    QTest::newRow("in a sticky folder another user owns") << Before::StickyHolder << P::OpenToOthers << u"xdg"_s;
}

void TestPrivateFolder::ensure()
{
    QFETCH(Before, before);
    QFETCH(PrivateFolder::Problem, problem);
    QFETCH(QString, where);
    const bool needsRoot =
        before == Before::OtherUsersFolder || before == Before::HolderOpenToAll || before == Before::StickyHolder;
    if (needsRoot && ::geteuid() != 0)
        QSKIP("another user's folder can only be made by root");

    // Whatever the umask, the folders are the person's alone.
    const mode_t umask = ::umask(0);
    const auto restore = qScopeGuard([umask] { ::umask(umask); });
    QTemporaryDir dir;
    const QString xdg = dir.filePath(u"xdg"_s);
    const QString root = xdg + u"/quillory"_s;
    const QString key = root + u"/key"_s;
    const QString elsewhere = dir.filePath(u"elsewhere"_s);
    QVERIFY(makeWithMode(elsewhere, 0700));
    if (before != Before::Nothing)
        QVERIFY(makeWithMode(xdg, 0755));
    switch (before) {
    case Before::Nothing:
        break;
    case Before::OursOpen:
        QVERIFY(makeWithMode(root, 0755));
        QVERIFY(makeWithMode(key, 0777));
        QVERIFY(putFile(key + u"/search.cache"_s, 0644));
        QVERIFY(makeWithMode(key + u"/recovery"_s, 0755));
        QVERIFY(putFile(key + u"/recovery/copy.qrc"_s, 0664));
        // A link in there is left as it is, and so is what it names.
        QVERIFY(putFile(elsewhere + u"/outside"_s, 0644));
        QVERIFY(QFile::link(elsewhere + u"/outside"_s, key + u"/link"_s));
        break;
    case Before::LinkToOurs:
        QVERIFY(QFile::link(elsewhere, root));
        break;
    case Before::LinkBelow:
        QVERIFY(makeWithMode(root, 0700));
        QVERIFY(QFile::link(elsewhere, key));
        break;
    case Before::FileAtName:
        QVERIFY(putFile(root, 0600));
        break;
    case Before::OtherUsersFolder:
        QVERIFY(makeWithMode(root, 0777));
        QCOMPARE(::chown(QFile::encodeName(root).constData(), nobody(), gid_t(-1)), 0);
        break;
    case Before::HolderOpenToAll:
        QVERIFY(::chmod(QFile::encodeName(xdg).constData(), 0777) == 0);
        QCOMPARE(::chown(QFile::encodeName(xdg).constData(), nobody(), gid_t(-1)), 0);
        break;
    case Before::StickyHolder:
        QVERIFY(::chmod(QFile::encodeName(xdg).constData(), 01777) == 0);
        QCOMPARE(::chown(QFile::encodeName(xdg).constData(), nobody(), gid_t(-1)), 0);
        break;
    default:
        QFAIL("a starting point this test does not know");
    }

    const PrivateFolder::Outcome outcome = PrivateFolder::ensure(key, root);
    QCOMPARE(outcome.problem, problem);
    QCOMPARE(outcome.path, dir.filePath(where));
    QCOMPARE(outcome.usable(), problem == PrivateFolder::Problem::None);
    QCOMPARE(PrivateFolder::message(outcome).isEmpty(), outcome.usable());
    if (outcome.usable()) {
        QCOMPARE(modeOf(root), mode_t(0700));
        QCOMPARE(modeOf(key), mode_t(0700));
        QVERIFY(PrivateFolder::isPrivate(key));
    }
    switch (before) {
    case Before::Nothing:
        QCOMPARE(modeOf(xdg), mode_t(0700)); // as the XDG rules ask of a folder they make
        break;
    case Before::OursOpen:
        QCOMPARE(modeOf(key + u"/search.cache"_s), mode_t(0600));
        QCOMPARE(modeOf(key + u"/recovery"_s), mode_t(0700));
        QCOMPARE(modeOf(key + u"/recovery/copy.qrc"_s), mode_t(0600));
        QCOMPARE(modeOf(elsewhere + u"/outside"_s), mode_t(0644));
        QCOMPARE(modeOf(xdg), mode_t(0755)); // the person's own choice above the program's folders
        break;
    case Before::LinkToOurs:
    case Before::LinkBelow:
        // Nothing was made through the link.
        QVERIFY(QDir(elsewhere).isEmpty());
        break;
    case Before::OtherUsersFolder:
        QCOMPARE(modeOf(root), mode_t(0777)); // not ours to change
        QVERIFY(PrivateFolder::message(outcome).contains(PrivateFolder::userName(nobody())));
        break;
    case Before::HolderOpenToAll:
    case Before::StickyHolder:
        QVERIFY(!QFile::exists(root));
        break;
    case Before::FileAtName:
        break;
    }
}

void TestPrivateFolder::checkMakesNothing()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(u"quillory"_s);
    const PrivateFolder::Outcome outcome = PrivateFolder::check(root + u"/key/recovery"_s, root);
    QCOMPARE(outcome.problem, PrivateFolder::Problem::Missing);
    QVERIFY(!outcome.refused());
    QVERIFY(!QFile::exists(root));
}

void TestPrivateFolder::readsNoLinkNorPipe()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"search.cache"_s);
    QVERIFY(putFile(file, 0600));
    QFile read;
    QVERIFY(PrivateFolder::openForReading(read, file));
    QCOMPARE(read.readAll(), "the journal's text"_ba);

    const QString link = dir.filePath(u"link"_s);
    QVERIFY(QFile::link(file, link));
    QFile throughLink;
    QVERIFY(!PrivateFolder::openForReading(throughLink, link));
    QVERIFY(!throughLink.isOpen());

    // A pipe at the name neither blocks the reader nor is read.
    const QString pipe = dir.filePath(u"pipe"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile fromPipe;
    QVERIFY(!PrivateFolder::openForReading(fromPipe, pipe));

    QFile missing;
    QVERIFY(!PrivateFolder::openForReading(missing, dir.filePath(u"missing"_s)));
}

namespace {

// What XDG_RUNTIME_DIR says.
enum class Runtime { Unset, Relative, Private, OpenFolder, LinkToPrivate, Missing };

} // namespace

void TestPrivateFolder::runtimeFolder_data()
{
    QTest::addColumn<Runtime>("runtime");
    QTest::addColumn<bool>("used"); // the variable's folder, else the temporary folder
    QTest::newRow("unset") << Runtime::Unset << false;
    QTest::newRow("relative") << Runtime::Relative << false;
    QTest::newRow("the person's own private folder") << Runtime::Private << true;
    QTest::newRow("a folder open to others") << Runtime::OpenFolder << false;
    QTest::newRow("a link to a private folder") << Runtime::LinkToPrivate << false;
    QTest::newRow("a folder that is not there") << Runtime::Missing << false;
}

void TestPrivateFolder::runtimeFolder()
{
    QFETCH(Runtime, runtime);
    QFETCH(bool, used);
    QTemporaryDir dir;
    const QString run = dir.filePath(u"run"_s);
    QByteArray value;
    switch (runtime) {
    case Runtime::Unset:
        break;
    case Runtime::Relative:
        QVERIFY(QDir(dir.path()).mkdir(u"run"_s));
        value = "run";
        break;
    case Runtime::Private:
        QVERIFY(makeWithMode(run, 0700));
        value = QFile::encodeName(run);
        break;
    case Runtime::OpenFolder:
        QVERIFY(makeWithMode(run, 0755));
        value = QFile::encodeName(run);
        break;
    case Runtime::LinkToPrivate:
        QVERIFY(makeWithMode(run, 0700));
        QVERIFY(QFile::link(run, dir.filePath(u"link"_s)));
        value = QFile::encodeName(dir.filePath(u"link"_s));
        break;
    case Runtime::Missing:
        value = QFile::encodeName(run);
        break;
    default:
        QFAIL("a runtime folder this test does not know");
    }
    QVERIFY(QDir(dir.path()).mkdir(u"tmp"_s));
    const ScopedVariable temporary("TMPDIR", QFile::encodeName(dir.filePath(u"tmp"_s)));
    const ScopedVariable variable("XDG_RUNTIME_DIR", value);
    const QString folder = UserDirs::runtime();
    QCOMPARE(folder, used ? run + u"/quillory"_s : dir.filePath(u"tmp/quillory-%1"_s.arg(::geteuid())));

    // Made private however it was chosen; a second start finds it so.
    const mode_t umask = ::umask(0);
    const auto restore = qScopeGuard([umask] { ::umask(umask); });
    QCOMPARE(PrivateFolder::ensure(folder, folder).problem, PrivateFolder::Problem::None);
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(PrivateFolder::ensure(folder, folder).problem, PrivateFolder::Problem::None);
}

// Another user who makes the usual name in the shared temporary folder
// first must not keep the person's program from starting: a folder of an
// unguessable name takes its place, and later starts find the same one.
void TestPrivateFolder::runtimeFolderTakenFirst_data()
{
    QTest::addColumn<bool>("link"); // a link at the usual name, else a file
    QTest::newRow("a link at the usual name") << true;
    QTest::newRow("a file at the usual name") << false;
}

void TestPrivateFolder::runtimeFolderTakenFirst()
{
    QFETCH(bool, link);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"tmp"_s));
    QVERIFY(QDir(dir.path()).mkdir(u"elsewhere"_s));
    const QString usual = dir.filePath(u"tmp/quillory-%1"_s.arg(::geteuid()));
    if (link) {
        QVERIFY(QFile::link(dir.filePath(u"elsewhere"_s), usual));
    } else {
        QFile file(usual);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const ScopedVariable temporary("TMPDIR", QFile::encodeName(dir.filePath(u"tmp"_s)));
    const ScopedVariable variable("XDG_RUNTIME_DIR", QByteArray());
    const ScopedVariable state("XDG_STATE_HOME", QFile::encodeName(dir.filePath(u"state"_s)));

    const QString folder = UserDirs::runtime();
    QVERIFY2(folder.startsWith(usual + u'-'), qPrintable(folder));
    QVERIFY(PrivateFolder::isPrivate(folder));
    QCOMPARE(UserDirs::runtime(), folder);
    const QString record = UserDirs::state() + u"/runtime-folder"_s;
    QCOMPARE(modeOf(record), mode_t(0600));
    QVERIFY(QDir(dir.filePath(u"elsewhere"_s)).isEmpty());

    // A record that names what another user could have made is not believed.
    QVERIFY(::rmdir(QFile::encodeName(folder).constData()) == 0);
    QVERIFY(QFile::link(dir.filePath(u"elsewhere"_s), folder));
    const QString again = UserDirs::runtime();
    QVERIFY(again != folder);
    QVERIFY(again.startsWith(usual + u'-'));
    QVERIFY(PrivateFolder::isPrivate(again));
}

QTEST_GUILESS_MAIN(TestPrivateFolder)
#include "tst_privatefolder.moc"
