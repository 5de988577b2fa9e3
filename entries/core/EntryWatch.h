#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace Quillory {

// Tells an entry window that its file may have been changed by another
// program. It watches the files and the folders they lie in: a program that
// saves by writing a new file and renaming it over the old one takes the
// file's watch with the old file, so the folder's change brings the watch
// back on the new one, and a file that appears where there was none is
// seen too, also in folders made after the watch began (watched through
// the nearest folder that is there until they are). Changes come in bursts (a write, a rename, a time set after);
// the signal waits until they have settled for a moment, but no longer than
// LongestMs while a folder keeps changing (a sync tool busy with other
// files). It only says "look": whether the content changed is for the
// caller to compare.
class EntryWatch final : public QObject
{
    Q_OBJECT

public:
    static constexpr int SettleMs = 200;
    static constexpr int LongestMs = 2000;

    explicit EntryWatch(QObject *parent = nullptr, int settleMs = SettleMs, int longestMs = LongestMs);

    // Watches these paths (relative ones against the working directory)
    // from now on, instead of whatever was watched before.
    void watch(const QStringList &paths);
    // The paths Qt is watching now, for tests.
    QStringList watching() const;

Q_SIGNALS:
    void changed();

private:
    // Adds a watch for every path and folder that exists and has none.
    void rewatch();
    void noticed();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QTimer m_longest;
    QStringList m_files;
    QStringList m_folders;
};

} // namespace Quillory
