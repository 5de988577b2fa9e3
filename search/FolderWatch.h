#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QFileSystemWatcher;
class QSocketNotifier;

namespace Quillory {

// Watches folders for anything that happens to the files in them: a file
// made, removed, renamed, and also written in place, which Qt's own watch
// on a folder does not report (it asks the system only for changes to the
// folder's list). An editor that saves an entry in place, with the
// program's window on another entry, is seen at once this way. Where the
// system offers no such watch, Qt's is used.
class FolderWatch final : public QObject
{
    Q_OBJECT

public:
    explicit FolderWatch(QObject *parent = nullptr);
    ~FolderWatch() override;

    // Watches exactly these folders (absolute) from now on.
    void setFolders(const QStringList &folders);
    QStringList folders() const;

Q_SIGNALS:
    // Something in one of the folders changed; several changes in a burst
    // may come as several signals.
    void changed();

private:
    void readEvents();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QHash<QString, int> m_watches; // folder -> watch descriptor
    QFileSystemWatcher *m_fallback = nullptr;
};

} // namespace Quillory
