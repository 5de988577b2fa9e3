#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QMdiArea;

namespace Quillory {

class TMemoForm;

// The entry windows inside the main window's frame: finding one by its
// title, opening a new one, and giving all of them the view settings they
// share.
class EntryWindows final
{
public:
    EntryWindows(QMdiArea *area, const QString &journal);

    // In the order they were created.
    QList<TMemoForm *> all() const;
    TMemoForm *find(const QByteArray &title) const;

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
};

} // namespace Quillory
