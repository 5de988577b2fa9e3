// One run per journal folder: the lock in the person's state folder (or,
// when that cannot be written, in the runtime folder), held by a live
// run, left behind by a dead one, and apart for other folders; a runtime
// folder that is not the person's own refused.

#include "launch/core/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// Another run of the program: a child process that takes the lock of
// folder and then either lives on until killed or dies without letting go
// (as a crash does). Returns its pid once it holds the lock.
pid_t otherRun(const QString &folder, const QString &runtime, bool staysAlive)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        InstanceLock lock(folder, QFileInfo(folder).path(), runtime);
        const char held = lock.take() == InstanceLock::Taken::Held ? 'y' : 'n';
        if (write(ready[1], &held, 1) != 1)
            _exit(2);
        if (staysAlive)
            pause();
        _exit(0); // no destructor: the lock file stays, as after a crash
    }
    close(ready[1]);
    char held = 'n';
    const bool told = read(ready[0], &held, 1) == 1;
    close(ready[0]);
    if (!told || held != 'y') {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// What another run left on the lock.
enum class Other { Nobody, Running, Crashed, RunningOnAnotherFolder };

// Which folders cannot be written; Both: the state folder and the
// runtime folder.
enum class Unwritable { Neither, StateFolder, Both };

} // namespace

class TestInstanceLock final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void holders_data();
    void holders();
    void serverNameFitsASocket_data();
    void serverNameFitsASocket();
    void refusedFolders_data();
    void refusedFolders();
};

void TestInstanceLock::holders_data()
{
    QTest::addColumn<Other>("other");
    QTest::addColumn<Unwritable>("unwritable");
    QTest::addColumn<InstanceLock::Taken>("taken");
    using Taken = InstanceLock::Taken;
    for (const Unwritable unwritable : {Unwritable::Neither, Unwritable::StateFolder}) {
        const char *where =
            unwritable == Unwritable::Neither ? "" : ", state folder not writable: in the runtime folder";
        QTest::addRow("nobody%s", where) << Other::Nobody << unwritable << Taken::Held;
        QTest::addRow("a running instance%s", where) << Other::Running << unwritable << Taken::HeldByAnother;
        QTest::addRow("a crashed instance: stale, taken over%s", where) << Other::Crashed << unwritable << Taken::Held;
        QTest::addRow("a running instance on another folder%s", where)
            << Other::RunningOnAnotherFolder << unwritable << Taken::Held;
    }
    QTest::newRow("neither folder writable") << Other::Nobody << Unwritable::Both << Taken::Unavailable;
}

void TestInstanceLock::holders()
{
    QFETCH(Other, other);
    QFETCH(Unwritable, unwritable);
    QFETCH(InstanceLock::Taken, taken);
    QTemporaryDir state;
    QString folder = state.filePath(u"journal-0123456789abcdef"_s);
    QString elsewhere = state.filePath(u"other-0123456789abcdef"_s);
    if (unwritable != Unwritable::Neither) {
        // A file where the folders should be: nothing can be made there,
        // whoever runs the test.
        QFile blocker(state.filePath(u"file"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        folder = state.filePath(u"file/journal-0123456789abcdef"_s);
        elsewhere = state.filePath(u"file/other-0123456789abcdef"_s);
    }
    const QString runtime = state.filePath(unwritable == Unwritable::Both ? u"file/run/quillory"_s : u"run/quillory"_s);
    pid_t pid = 0;
    if (other != Other::Nobody) {
        pid = otherRun(other == Other::RunningOnAnotherFolder ? elsewhere : folder, runtime, other != Other::Crashed);
        QVERIFY(pid > 0);
        if (other == Other::Crashed)
            QCOMPARE(waitpid(pid, nullptr, 0), pid);
    }
    InstanceLock lock(folder, QFileInfo(folder).path(), runtime);
    const InstanceLock::Taken got = lock.take();
    if (other != Other::Crashed && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    QCOMPARE(got, taken);
    QCOMPARE(lock.isLocked(), got == InstanceLock::Taken::Held);
    QCOMPARE(lock.inRuntimeFolder(), unwritable == Unwritable::StateFolder);
    // Later starts ask in the runtime folder, wherever the lock is.
    switch (unwritable) {
    case Unwritable::Neither:
    case Unwritable::StateFolder:
        QVERIFY(lock.serverName().startsWith(runtime + u'/'));
        QCOMPARE(QFileInfo(runtime).permissions()
                     & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                         | QFile::ExeUser),
                 QFile::Permissions());
        break;
    case Unwritable::Both: // no place to listen, and no lock was taken
        QCOMPARE(lock.serverName(), QString());
        break;
    default:
        QFAIL("unwritable folders this test does not know");
    }
}

void TestInstanceLock::serverNameFitsASocket_data()
{
    QTest::addColumn<int>("depth"); // folders between the temporary folder and the state folder
    QTest::addColumn<bool>("runtimeFolder");
    QTest::newRow("short path: in the runtime folder") << 0 << true;
    QTest::newRow("long path: in the runtime folder all the same") << 12 << true;
    QTest::newRow("short path, no runtime folder: beside the lock") << 0 << false;
    QTest::newRow("long path, no runtime folder: nowhere") << 12 << false;
}

void TestInstanceLock::serverNameFitsASocket()
{
    QFETCH(int, depth);
    QFETCH(bool, runtimeFolder);
    QTemporaryDir root;
    QString stateRoot = root.filePath(u"state"_s);
    for (int i = 0; i < depth; ++i)
        stateRoot += u"/a-rather-long-folder-name"_s;
    // Twelve kanji, as a journal's folder name may be: 36 bytes, which only
    // the runtime folder has room for.
    const QString folder =
        stateRoot + (runtimeFolder ? u"/日本語の日記帳十二文字目-0123456789abcdef"_s : u"/journal-0123456789abcdef"_s);
    const QString runtime = runtimeFolder ? root.filePath(u"run/quillory"_s) : QString();
    InstanceLock lock(folder, stateRoot, runtime);
    QCOMPARE(lock.take(), InstanceLock::Taken::Held);
    const QString name = lock.serverName();
    if (!runtimeFolder && depth > 0) {
        QCOMPARE(name, QString());
        return;
    }
    QVERIFY(QFile::encodeName(name).size() <= InstanceLock::MaxSocketPath);
    QVERIFY(name.startsWith((runtimeFolder ? runtime : folder) + u'/'));
    // Each journal folder's runs meet at a name of their own.
    QVERIFY(InstanceLock(folder + u"x"_s, stateRoot, runtime).serverName() != name);
}

namespace {

// What stands at the runtime folder's name.
enum class RuntimeFolder { Link, File, OtherUsers };

} // namespace

void TestInstanceLock::refusedFolders_data()
{
    QTest::addColumn<RuntimeFolder>("runtimeFolder");
    QTest::addColumn<PrivateFolder::Problem>("problem");
    QTest::newRow("a link") << RuntimeFolder::Link << PrivateFolder::Problem::Link;
    QTest::newRow("a file") << RuntimeFolder::File << PrivateFolder::Problem::NotAFolder;
    QTest::newRow("another user's folder") << RuntimeFolder::OtherUsers << PrivateFolder::Problem::OtherOwner;
}

void TestInstanceLock::refusedFolders()
{
    QFETCH(RuntimeFolder, runtimeFolder);
    QFETCH(PrivateFolder::Problem, problem);
    QTemporaryDir root;
    const QString runtime = root.filePath(u"quillory-1000"_s);
    const QString elsewhere = root.filePath(u"elsewhere"_s);
    QVERIFY(QDir(root.path()).mkdir(u"elsewhere"_s));
    switch (runtimeFolder) {
    case RuntimeFolder::Link:
        QVERIFY(QFile::link(elsewhere, runtime));
        break;
    case RuntimeFolder::File: {
        QFile file(runtime);
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    case RuntimeFolder::OtherUsers: {
        if (::geteuid() != 0)
            QSKIP("another user's folder can only be made by root");
        const struct passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        QVERIFY(QDir(root.path()).mkdir(u"quillory-1000"_s));
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0777), 0);
        QCOMPARE(::chown(QFile::encodeName(runtime).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        break;
    }
    default:
        QFAIL("a runtime folder this test does not know");
    }
    // A state folder that could hold the lock does not help: another user
    // would be the one a later start asks.
    const QString stateRoot = root.filePath(u"state"_s);
    InstanceLock lock(stateRoot + u"/journal-0123456789abcdef"_s, stateRoot, runtime);
    QCOMPARE(lock.take(), InstanceLock::Taken::Refused);
    QVERIFY(!lock.isLocked());
    QCOMPARE(lock.refusal().problem, problem);
    QCOMPARE(lock.refusal().path, runtime);
    QVERIFY(PrivateFolder::message(lock.refusal()).contains(runtime));
    // Nothing was made through the link, nor in the other user's folder.
    QVERIFY(QDir(elsewhere).isEmpty());
    if (runtimeFolder == RuntimeFolder::OtherUsers)
        QVERIFY(QDir(runtime).isEmpty());
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
