/*
 * Applies a stored placement to a window and corrects its outer size once the frame is known.
 * apply moves and resizes at once with the frame margins known so far and remembers the outer size
 * wanted. The event filter then goes from the window's Show to its QWindow's Expose, where
 * correctOuterSize resizes with the real margins. m_settled ends this after one correction, so
 * apply has to come before that exposure for its sizes to be corrected.
 */
#include "app/MainWindowPlacement.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace Quillory {

MainWindowPlacement::MainWindowPlacement(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    m_window->installEventFilter(this);
}

void MainWindowPlacement::apply(const WindowPlacement &p)
{
    const QRect frame = m_window->frameGeometry();
    if (p.left)
        m_window->move(*p.left, m_window->pos().y());
    if (p.top)
        m_window->move(m_window->pos().x(), *p.top);
    if (p.width) {
        // A side that the settings leave out stays at -1, which correctOuterSize reads as no wish.
        m_outerSizeWanted.setWidth(*p.width);
        m_window->resize(*p.width - (frame.width() - m_window->width()), m_window->height());
    }
    if (p.height) {
        m_outerSizeWanted.setHeight(*p.height);
        m_window->resize(m_window->width(), *p.height - (frame.height() - m_window->height()));
    }
    if (p.state) {
        switch (*p.state) {
        case WindowPlacement::State::Minimized:
            m_window->setWindowState(Qt::WindowMinimized);
            break;
        case WindowPlacement::State::Maximized:
            m_window->setWindowState(Qt::WindowMaximized);
            break;
        case WindowPlacement::State::Normal:
            m_window->setWindowState(Qt::WindowNoState);
            break;
        }
    }
}

WindowPlacement::State MainWindowPlacement::state(const QWidget *window)
{
    const Qt::WindowStates s = window->windowState();
    // Maximized is tested first, so a window that is both maximized and minimized counts as
    // maximized.
    if (s & Qt::WindowMaximized)
        return WindowPlacement::State::Maximized;
    if (s & Qt::WindowMinimized)
        return WindowPlacement::State::Minimized;
    return WindowPlacement::State::Normal;
}

bool MainWindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    // The window system says where the frame is only once the window is on
    // screen: its first exposure is the moment to look.
    if (!m_settled && watched == m_window && event->type() == QEvent::Show) {
        // Expose goes to the QWindow and not to the widget, so the filter has to sit there too.
        if (QWindow *handle = m_window->windowHandle())
            handle->installEventFilter(this);
    } else if (!m_settled && event->type() == QEvent::Expose) {
        auto *handle = qobject_cast<QWindow *>(watched);
        if (handle && handle->isExposed()) {
            correctOuterSize();
            if (m_settled)
                handle->removeEventFilter(this);
        }
    }
    return QObject::eventFilter(watched, event);
}

void MainWindowPlacement::correctOuterSize()
{
    // The size of a maximized or minimized window says nothing about the normal one. Returning
    // before m_settled is set leaves the filter in place for a later exposure.
    if (m_window->windowState() != Qt::WindowNoState)
        return;
    m_settled = true;
    const QSize frame = m_window->frameGeometry().size() - m_window->size();
    if (frame.isNull() || (m_outerSizeWanted.width() < 0 && m_outerSizeWanted.height() < 0))
        return;
    // With 800 wanted and margins of 16 in all, the inner width becomes 784.
    m_window->resize(m_outerSizeWanted.width() >= 0 ? m_outerSizeWanted.width() - frame.width() : m_window->width(),
                     m_outerSizeWanted.height() >= 0 ? m_outerSizeWanted.height() - frame.height()
                                                     : m_window->height());
}

} // namespace Quillory
