/*
 * Lays out the frame's visible entry windows. Both commands collect them through one helper, ask
 * WindowLayout for rectangles within the viewport, and pair the two lists by index, so the order
 * of the windows decides who gets which place.
 */
#include "app/WindowArrangement.h"

#include "app/core/WindowLayout.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>

namespace Quillory {

namespace {

// The windows to arrange, front to back.
QList<QMdiSubWindow *> arrangeable(QMdiArea *area)
{
    QList<QMdiSubWindow *> windows = area->subWindowList(QMdiArea::StackingOrder);
    // Qt lists the topmost window last; reversed, the front window comes first and so takes the
    // first tile.
    std::reverse(windows.begin(), windows.end());
    windows.removeIf([](QMdiSubWindow *w) { return !w->isVisible() || w->isMinimized(); });
    for (QMdiSubWindow *w : windows) {
        if (w->isMaximized())
            w->showNormal();
    }
    return windows;
}

} // namespace

void WindowArrangement::tile(QMdiArea *area)
{
    const QList<QMdiSubWindow *> windows = arrangeable(area);
    const QList<QRect> rects = WindowLayout::tiles(area->viewport()->rect(), int(windows.size()));
    for (int i = 0; i < windows.size(); ++i)
        windows[i]->setGeometry(rects[i]);
}

void WindowArrangement::cascade(QMdiArea *area)
{
    QList<QMdiSubWindow *> windows = arrangeable(area);
    if (windows.isEmpty())
        return;
    // Each window is raised in turn, so the one raised last, the former front window, ends on top
    // again.
    std::reverse(windows.begin(), windows.end()); // back to front
    QStyleOptionTitleBar option;
    option.initFrom(windows.first());
    const int step = windows.first()->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, windows.first());
    const QList<QRect> rects = WindowLayout::cascade(area->viewport()->rect(), int(windows.size()), step);
    for (int i = 0; i < windows.size(); ++i) {
        windows[i]->setGeometry(rects[i]);
        windows[i]->raise();
    }
}

} // namespace Quillory
