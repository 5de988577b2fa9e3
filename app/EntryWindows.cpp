/*
 * Finds, opens and adjusts the entry windows of an MDI area. No list of them is kept: all() asks
 * the area each time, and the lookup by title, the shared settings and the teardown go through it.
 * open() connects each new form's document to the one shared Listener, so a single set of
 * callbacks serves all the windows it makes.
 */
#include "app/EntryWindows.h"

#include "entries/FMemo.h"
#include "entries/MemoEdit.h"
#include "entries/core/EntryDocument.h"

#include <QMdiArea>

namespace Quillory {

EntryWindows::EntryWindows(QMdiArea *area, const QString &journal)
    : m_area(area)
    , m_journal(journal)
    , m_listener(std::make_shared<Listener>())
{
}

EntryWindows::~EntryWindows()
{
    *m_listener = Listener();
}

// Assigns into the shared object instead of replacing the pointer, so the connections already
// made, which hold copies of that pointer, use the new callbacks too.
void EntryWindows::setListener(Listener listener)
{
    *m_listener = std::move(listener);
}

QList<TMemoForm *> EntryWindows::all() const
{
    QList<TMemoForm *> forms;
    for (QMdiSubWindow *w : m_area->subWindowList(QMdiArea::CreationOrder)) {
        // Sub-windows of another type are passed over.
        if (auto *form = qobject_cast<TMemoForm *>(w))
            forms.append(form);
    }
    return forms;
}

TMemoForm *EntryWindows::find(const QByteArray &title) const
{
    for (TMemoForm *form : all()) {
        if (form->Title() == title)
            return form;
    }
    return nullptr;
}

TMemoForm *EntryWindows::current() const
{
    // currentSubWindow, not activeSubWindow: the latter is none while
    // another program's window is active.
    return qobject_cast<TMemoForm *>(m_area->currentSubWindow());
}

void EntryWindows::bringForward(TMemoForm *form) const
{
    // The form is shown first, since a hidden window cannot take the keyboard focus given to its
    // editor at the end.
    form->show();
    m_area->setActiveSubWindow(form);
    form->raise();
    form->Memo->setFocus(Qt::OtherFocusReason);
}

TMemoForm *EntryWindows::open(const QByteArray &title, bool wordWrap) const
{
    // listenTo() is passed in instead of being called on the result, so that the window's first
    // read of its file can be heard as well.
    TMemoForm *form = TMemoForm::create(m_area, m_journal, title, [this](TMemoForm *made) { listenTo(made); });
    form->setWordWrap(wordWrap);
    bringForward(form);
    return form;
}

void EntryWindows::listenTo(TMemoForm *form) const
{
    EntryDocument *document = form->document();
    // With form as the context, the connection ends when the form is destroyed. Each callback is
    // tested before use, because calling an empty std::function throws.
    QObject::connect(document, &EntryDocument::saved, form,
                     [listener = m_listener, document](const QString &path, const QByteArray &bytes) {
                         if (listener->saved)
                             listener->saved(document->title(), path, bytes);
                     });
    QObject::connect(document, &EntryDocument::diskVersionRead, form,
                     [listener = m_listener, document](const QString &path, const QByteArray &bytes) {
                         if (listener->read)
                             listener->read(document->title(), path, bytes);
                     });
    QObject::connect(document, &EntryDocument::fileGone, form, [listener = m_listener, document](const QString &path) {
        if (listener->gone)
            listener->gone(document->title(), path);
    });
}

void EntryWindows::setFontSize(qint32 size) const
{
    for (TMemoForm *form : all())
        form->setFontSize(size);
}

void EntryWindows::setWordWrap(bool wrap) const
{
    for (TMemoForm *form : all())
        form->setWordWrap(wrap);
}

void EntryWindows::destroyAll() const
{
    // The list is fetched anew after each deletion, so a form that went away meanwhile is not
    // deleted through an old pointer.
    for (QList<TMemoForm *> forms = all(); !forms.isEmpty(); forms = all())
        delete forms.first();
}

} // namespace Quillory
