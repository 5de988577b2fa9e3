#include "entries/core/EntryWatch.h"

#include <QFileInfo>

namespace Quillory {

EntryWatch::EntryWatch(QObject *parent, int settleMs, int longestMs)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    m_longest.setSingleShot(true);
    m_longest.setInterval(longestMs);
    const auto look = [this] {
        m_settle.stop();
        m_longest.stop();
        Q_EMIT changed();
    };
    connect(&m_settle, &QTimer::timeout, this, look);
    connect(&m_longest, &QTimer::timeout, this, look);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &EntryWatch::noticed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &EntryWatch::noticed);
}

void EntryWatch::watch(const QStringList &paths)
{
    QStringList files;
    QStringList folders;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        files.append(info.absoluteFilePath());
        if (!folders.contains(info.absolutePath()))
            folders.append(info.absolutePath());
    }
    if (files == m_files && folders == m_folders)
        return;
    const QStringList old = m_watcher.files() + m_watcher.directories();
    if (!old.isEmpty())
        m_watcher.removePaths(old);
    m_files = files;
    m_folders = folders;
    rewatch();
}

QStringList EntryWatch::watching() const
{
    return m_watcher.files() + m_watcher.directories();
}

void EntryWatch::rewatch()
{
    // A file's watch may still hang on the old file (while something holds
    // it open): every watch is placed afresh on what the name holds now.
    // The look that follows the settling covers anything missed meanwhile.
    if (const QStringList files = m_watcher.files(); !files.isEmpty())
        m_watcher.removePaths(files);
    QStringList folders;
    for (const QString &file : m_files) {
        if (QFileInfo(file).isFile())
            m_watcher.addPath(file);
    }
    for (const QString &folder : m_folders) {
        // A folder that is not there yet (a sync tool makes 2000年, then
        // 2000年/11月, then the entry in it) is watched through the nearest
        // one that is: its change brings the watch a level closer.
        QString there = folder;
        while (!QFileInfo(there).isDir()) {
            const QString up = QFileInfo(there).absolutePath();
            if (up == there)
                break;
            there = up;
        }
        if (!folders.contains(there) && QFileInfo(there).isDir())
            folders.append(there);
    }
    const QStringList watched = m_watcher.directories();
    for (const QString &folder : watched) {
        if (!folders.contains(folder))
            m_watcher.removePath(folder);
    }
    for (const QString &folder : folders) {
        if (!watched.contains(folder))
            m_watcher.addPath(folder);
    }
}

void EntryWatch::noticed()
{
    rewatch();
    m_settle.start();
    if (!m_longest.isActive())
        m_longest.start();
}

} // namespace Quillory
