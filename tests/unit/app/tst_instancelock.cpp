// One run per journal folder: the lock in the person's state folder, held
// by a live run, left behind by a dead one, and apart for other folders.

#include "InstanceLock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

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
    QTest::addColumn<QString>("other"); // what another run left on the lock
    QTest::addColumn<int>("taken");
    QTest::newRow("nobody") << u""_s << int(InstanceLock::Taken::Held);
    QTest::newRow("a running instance") << u"alive"_s << int(InstanceLock::Taken::HeldByAnother);
    QTest::newRow("a crashed instance: stale, taken over") << u"crashed"_s << int(InstanceLock::Taken::Held);
    QTest::newRow("a running instance on another folder") << u"elsewhere"_s << int(InstanceLock::Taken::Held);
}

void TestInstanceLock::holders()
{
    QFETCH(QString, other);
    QFETCH(int, taken);
    QTemporaryDir state;
    const QString folder = state.filePath(u"journal-0123456789abcdef"_s);
    pid_t pid = 0;
    if (!other.isEmpty()) {
        pid =
            otherRun(other == u"elsewhere" ? state.filePath(u"other-0123456789abcdef"_s) : folder, other != u"crashed");
        QVERIFY(pid > 0);
        if (other == u"crashed")
            QCOMPARE(waitpid(pid, nullptr, 0), pid);
    }
    InstanceLock lock(folder);
    const InstanceLock::Taken got = lock.take();
    if (other != u"crashed" && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    QCOMPARE(int(got), taken);
    QCOMPARE(lock.isLocked(), got == InstanceLock::Taken::Held);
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
