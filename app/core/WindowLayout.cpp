/*
 * Computes window rectangles from an area and a count alone, touching no window. Both functions
 * return an empty list for a count of zero or less.
 */
#include "app/core/WindowLayout.h"

#include <algorithm>
#include <cmath>

namespace Quillory {

QList<QRect> WindowLayout::tiles(const QRect &area, int count)
{
    QList<QRect> out;
    if (count <= 0)
        return out;
    // Seven windows give two columns: three in the first, and 7 - 3 = 4 in the last.
    const int columns = int(std::floor(std::sqrt(double(count))));
    const int perColumn = count / columns;
    for (int c = 0; c < columns; ++c) {
        const int rows = c == columns - 1 ? count - perColumn * (columns - 1) : perColumn;
        // Edges are computed from the whole width, so rounding leaves no gaps: 100 pixels in three
        // columns split at 0, 33, 66 and 100.
        const int left = area.left() + area.width() * c / columns;
        const int right = area.left() + area.width() * (c + 1) / columns;
        for (int r = 0; r < rows; ++r) {
            const int top = area.top() + area.height() * r / rows;
            const int bottom = area.top() + area.height() * (r + 1) / rows;
            // QRect's corner constructor includes the bottom right pixel, hence the minus one.
            out.append(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
        }
    }
    return out;
}

QList<QRect> WindowLayout::cascade(const QRect &area, int count, int step)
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

} // namespace Quillory
