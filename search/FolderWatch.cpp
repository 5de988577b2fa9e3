#include "search/FolderWatch.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace Quillory {

namespace {

#ifdef Q_OS_LINUX
// A write in place ends with IN_CLOSE_WRITE; IN_MODIFY catches a writer that
// keeps its file open. The folder itself going away is a change too.
constexpr uint32_t Events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB
                            | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
#endif

} // namespace

FolderWatch::FolderWatch(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_LINUX
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::readEvents);
        return;
    }
#endif
    m_fallback = new QFileSystemWatcher(this);
    connect(m_fallback, &QFileSystemWatcher::directoryChanged, this, &FolderWatch::changed);
}

FolderWatch::~FolderWatch()
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        delete m_notifier;
        ::close(m_fd);
    }
#endif
}

QStringList FolderWatch::folders() const
{
    if (m_fallback)
        return m_fallback->directories();
    return m_watches.keys();
}

void FolderWatch::setFolders(const QStringList &folders)
{
    if (m_fallback) {
        const QStringList current = m_fallback->directories();
        QStringList gone;
        for (const QString &f : current) {
            if (!folders.contains(f))
                gone.append(f);
        }
        if (!gone.isEmpty())
            m_fallback->removePaths(gone);
        QStringList added;
        for (const QString &f : folders) {
            if (!current.contains(f))
                added.append(f);
        }
        if (!added.isEmpty())
            m_fallback->addPaths(added);
        return;
    }
#ifdef Q_OS_LINUX
    for (auto w = m_watches.begin(); w != m_watches.end();) {
        if (folders.contains(w.key())) {
            ++w;
            continue;
        }
        ::inotify_rm_watch(m_fd, w.value());
        w = m_watches.erase(w);
    }
    for (const QString &f : folders) {
        if (m_watches.contains(f))
            continue;
        // A folder that cannot be watched (gone meanwhile, the system's
        // limit reached) is looked at again with the next sweep's list.
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(f).constData(), Events);
        if (wd >= 0)
            m_watches.insert(f, wd);
    }
#endif
}

void FolderWatch::readEvents()
{
#ifdef Q_OS_LINUX
    // What changed is not needed, only that something did: the sweep
    // compares every file anyway.
    alignas(inotify_event) char buffer[16 * 1024];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & IN_IGNORED) {
                // The folder went: it may be made again and listed anew.
                for (auto w = m_watches.begin(); w != m_watches.end(); ++w) {
                    if (w.value() == event->wd) {
                        m_watches.erase(w);
                        break;
                    }
                }
            }
            any = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (any)
        Q_EMIT changed();
#endif
}

} // namespace Quillory
