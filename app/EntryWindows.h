#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QMdiArea;

namespace Quillory {

class TMemoForm;

// The entry windows inside the main window's frame: finding one by its
// title, opening a new one, and giving all of them the view settings they
// share.
class EntryWindows final
{
public:
    // Hears a save of any window: the entry file at path (relative to the
    // journal folder) now holds bytes.
    using SavedListener = std::function<void(const QString &path, QByteArrayView bytes)>;

    EntryWindows(QMdiArea *area, const QString &journal);
    ~EntryWindows();
    EntryWindows(const EntryWindows &) = delete;
    EntryWindows &operator=(const EntryWindows &) = delete;

    // Every window's saves from now on, those opened before included, go
    // to listener, on the user-interface thread.
    void setSavedListener(SavedListener listener);

    // In the order they were created.
    QList<TMemoForm *> all() const;
    TMemoForm *find(const QByteArray &title) const;
    // The window in front, the one the keyboard goes to from the frame
    // (also while the keyboard is in the toolbar); none when there is none.
    TMemoForm *current() const;

    // Brings the window forward with the caret in its editor.
    void bringForward(TMemoForm *form) const;
    // Creates the window of an entry (which reads its file) and shows it.
    TMemoForm *open(const QByteArray &title, bool wordWrap) const;

    void setFontSize(qint32 size) const;
    void setWordWrap(bool wrap) const;

    // Destroys every window, the first in the list first; each saves its
    // own text as it goes.
    void destroyAll() const;

private:
    QMdiArea *m_area;
    QString m_journal;
    // Shared with the windows' connections, which may outlive this object
    // (a window taken down with the frame): they hear nothing once it goes.
    std::shared_ptr<SavedListener> m_saved;
};

} // namespace Quillory
