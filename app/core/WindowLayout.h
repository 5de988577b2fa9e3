#pragma once

#include <QList>
#include <QRect>

namespace Quillory {

// Where tiled and cascaded entry windows go, as rectangles. Qt's own tiling
// puts two windows side by side; entries read better as strips, so the
// arrangement is ours.
namespace WindowLayout {

// Tiles without overlap, preferring windows wider than tall: ⌊√n⌋
// columns of n / columns windows stacked one above another, the last
// column taking the leftovers (3 windows: three full-width strips;
// 5: columns of 2 and 3). Rectangles in the order of the windows.
QList<QRect> tiles(const QRect &area, int count);

// Each window offset by the same step from the one before, all the
// same size; a window that would leave the area starts again at the
// top left.
QList<QRect> cascade(const QRect &area, int count, int step);

} // namespace WindowLayout

} // namespace Quillory
