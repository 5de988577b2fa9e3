// One run per journal folder: the lock in the person's state folder (or,
// when that cannot be written, in the temporary folder), held by a live
// run, left behind by a dead one, and apart for other folders.

#include "launch/core/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

// Another run of the program: a child process that takes the lock of
// folder and then either lives on until killed or dies without letting go
// (as a crash does). Returns its pid once it holds the lock.
pid_t otherRun(const QString &folder, bool staysAlive)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        InstanceLock lock(folder);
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
// temporary folder.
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
};

void TestInstanceLock::holders_data()
{
    QTest::addColumn<Other>("other");
    QTest::addColumn<Unwritable>("unwritable");
    QTest::addColumn<InstanceLock::Taken>("taken");
    using Taken = InstanceLock::Taken;
    for (const Unwritable unwritable : {Unwritable::Neither, Unwritable::StateFolder}) {
        const char *where =
            unwritable == Unwritable::Neither ? "" : ", state folder not writable: in the temporary folder";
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
    const QByteArray temporary = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&temporary] {
        if (temporary.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temporary);
    });
    // A temporary folder of the test's own, which goes with it.
    QVERIFY(QDir(state.path()).mkdir(u"tmp"_s));
    qputenv("TMPDIR", QFile::encodeName(state.filePath(unwritable == Unwritable::Both ? u"file/tmp"_s : u"tmp"_s)));
    pid_t pid = 0;
    if (other != Other::Nobody) {
        pid = otherRun(other == Other::RunningOnAnotherFolder ? elsewhere : folder, other != Other::Crashed);
        QVERIFY(pid > 0);
        if (other == Other::Crashed)
            QCOMPARE(waitpid(pid, nullptr, 0), pid);
    }
    InstanceLock lock(folder);
    const InstanceLock::Taken got = lock.take();
    if (other != Other::Crashed && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    QCOMPARE(got, taken);
    QCOMPARE(lock.isLocked(), got == InstanceLock::Taken::Held);
    QCOMPARE(lock.inTemporaryFolder(), unwritable == Unwritable::StateFolder);
    // Later starts ask where this run listens: where the lock is.
    switch (unwritable) {
    case Unwritable::Neither:
        QVERIFY(lock.serverName().startsWith(folder + u'/'));
        break;
    case Unwritable::StateFolder:
        QVERIFY(lock.serverName().startsWith(QDir::tempPath() + u'/'));
        break;
    case Unwritable::Both: // no lock was taken, so no run listens
        break;
    default:
        QFAIL("unwritable folders this test does not know");
    }
    // Nothing of it lands in the working directory (the journal folder).
    QVERIFY(QFileInfo(lock.serverName()).isAbsolute());
}

void TestInstanceLock::serverNameFitsASocket_data()
{
    QTest::addColumn<int>("depth"); // folders between the temporary folder and the state folder
    QTest::newRow("short path: beside the lock") << 0;
    QTest::newRow("long path: a name of its own") << 12;
}

void TestInstanceLock::serverNameFitsASocket()
{
    QFETCH(int, depth);
    QTemporaryDir root;
    QString folder = root.path();
    for (int i = 0; i < depth; ++i)
        folder += u"/a-rather-long-folder-name"_s;
    folder += u"/journal-0123456789abcdef"_s;
    const InstanceLock lock(folder);
    const QString name = lock.serverName();
    QVERIFY(QFile::encodeName(name).size() <= InstanceLock::MaxSocketPath);
    QCOMPARE(name.startsWith(folder + u'/'), depth == 0);
    // Each journal folder's runs meet at a name of their own.
    QVERIFY(InstanceLock(folder + u"x"_s).serverName() != name);
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
