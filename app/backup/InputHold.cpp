#include "app/backup/InputHold.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace Quillory {

InputHold::InputHold(QWidget *allowed)
    : m_allowed(allowed)
{
    qApp->installEventFilter(this);
}

InputHold::~InputHold()
{
    qApp->removeEventFilter(this);
}

bool InputHold::eventFilter(QObject *watched, QEvent *event)
{
    // Only what comes from the window system; a close goes through, so
    // that the system's request to end is heard (and stops the backup).
    if (!event->spontaneous())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        break;
    default:
        return false;
    }
    if (m_allowed) {
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->window() == m_allowed->window())
            return false;
        if (auto *window = qobject_cast<QWindow *>(watched); window && window == m_allowed->window()->windowHandle())
            return false;
    }
    return true;
}

} // namespace Quillory
