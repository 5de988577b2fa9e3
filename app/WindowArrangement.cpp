#include "WindowArrangement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>
#include <cmath>

namespace {

// The windows to arrange, front to back.
QList<QMdiSubWindow *> arrangeable(QMdiArea *area)
{
    QList<QMdiSubWindow *> windows = area->subWindowList(QMdiArea::StackingOrder);
    std::reverse(windows.begin(), windows.end());
    windows.removeIf([](QMdiSubWindow *w) { return !w->isVisible() || w->isMinimized(); });
    for (QMdiSubWindow *w : windows) {
        if (w->isMaximized())
            w->showNormal();
    }
    return windows;
}

} // namespace

QList<QRect> WindowArrangement::tiles(const QRect &area, int count)
{
    QList<QRect> out;
    if (count <= 0)
        return out;
    const int columns = int(std::floor(std::sqrt(double(count))));
    const int perColumn = count / columns;
    for (int c = 0; c < columns; ++c) {
        const int rows = c == columns - 1 ? count - perColumn * (columns - 1) : perColumn;
        const int left = area.left() + area.width() * c / columns;
        const int right = area.left() + area.width() * (c + 1) / columns;
        for (int r = 0; r < rows; ++r) {
            const int top = area.top() + area.height() * r / rows;
            const int bottom = area.top() + area.height() * (r + 1) / rows;
            out.append(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
        }
    }
    return out;
}

QList<QRect> WindowArrangement::cascade(const QRect &area, int count, int step)
{
    QList<QRect> out;
    if (count <= 0)
        return out;
    // Large enough to read, small enough that a few captions show.
    const QSize size(std::max(area.width() * 2 / 3, area.width() - step * (count - 1)),
                     std::max(area.height() * 2 / 3, area.height() - step * (count - 1)));
    QPoint at = area.topLeft();
    for (int i = 0; i < count; ++i) {
        if (at.x() + size.width() > area.right() + 1 || at.y() + size.height() > area.bottom() + 1)
            at = area.topLeft();
        out.append(QRect(at, size));
        at += QPoint(step, step);
    }
    return out;
}

void WindowArrangement::tile(QMdiArea *area)
{
    const QList<QMdiSubWindow *> windows = arrangeable(area);
    const QList<QRect> rects = tiles(area->viewport()->rect(), int(windows.size()));
    for (int i = 0; i < windows.size(); ++i)
        windows[i]->setGeometry(rects[i]);
}

void WindowArrangement::cascade(QMdiArea *area)
{
    QList<QMdiSubWindow *> windows = arrangeable(area);
    if (windows.isEmpty())
        return;
    std::reverse(windows.begin(), windows.end()); // back to front
    QStyleOptionTitleBar option;
    option.initFrom(windows.first());
    const int step = windows.first()->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, windows.first());
    const QList<QRect> rects = cascade(area->viewport()->rect(), int(windows.size()), step);
    for (int i = 0; i < windows.size(); ++i) {
        windows[i]->setGeometry(rects[i]);
        windows[i]->raise();
    }
}
