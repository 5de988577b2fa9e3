/*
 * Takes write access away in the constructor, by permissions or, for root, by two mount commands,
 * and gives it back in the destructor. Two flags record which change took effect, so only that one
 * is undone, and a failed step leaves its reason in m_problem.
 */
#include "tests/support/ReadOnlyFolder.h"

#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace Quillory {

namespace {

QString run(const QStringList &arguments)
{
    QProcess mount;
    mount.start(QStringLiteral("mount"), arguments);
    if (!mount.waitForFinished(10000))
        return QStringLiteral("mount did not finish");
    if (mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        return QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
    return QString();
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString &path)
    : m_path(path)
{
    if (geteuid() != 0) {
        m_chmodded = QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        if (!m_chmodded)
            m_problem = QStringLiteral("cannot take the write permission from %1").arg(path);
        return;
    }
    m_problem = run({QStringLiteral("--bind"), path, path});
    if (!m_problem.isEmpty()) {
        m_problem = QStringLiteral("this machine does not let the tests bind-mount: ") + m_problem;
        return;
    }
    // Set before the remount, so that the destructor unmounts the folder even when making it
    // read-only fails.
    m_mounted = true;
    // A second command, because the bind alone keeps the folder as writable as it was.
    m_problem = run({QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), path});
    if (!m_problem.isEmpty())
        m_problem = QStringLiteral("this machine does not let the tests remount read-only: ") + m_problem;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_mounted) {
        QProcess::execute(QStringLiteral("umount"), {m_path});
    }
    if (m_chmodded)
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace Quillory
