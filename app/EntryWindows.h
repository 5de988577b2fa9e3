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
    // Hears what any window's entry did with its file (path relative to the
    // journal folder): a save (the file now holds bytes), a version read
    // from it (the window's first, or another program's since), the file
    // gone. Each may be empty.
    struct Listener
    {
        std::function<void(const QByteArray &title, const QString &path, const QByteArray &bytes)> saved;
        std::function<void(const QByteArray &title, const QString &path, const QByteArray &bytes)> read;
        std::function<void(const QByteArray &title, const QString &path)> gone;
    };

    EntryWindows(QMdiArea *area, const QString &journal);
    ~EntryWindows();
    EntryWindows(const EntryWindows &) = delete;
    EntryWindows &operator=(const EntryWindows &) = delete;

    // What every window does from now on, those opened before included,
    // goes to listener, on the user-interface thread.
    void setListener(Listener listener);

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
    void listenTo(TMemoForm *form) const;

    QMdiArea *m_area;
    QString m_journal;
    // Shared with the windows' connections, which may outlive this object
    // (a window taken down with the frame): they hear nothing once it goes.
    std::shared_ptr<Listener> m_listener;
};

} // namespace Quillory
