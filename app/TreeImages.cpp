/*
 * Paints the tree's level icons at run time instead of loading image files. The constructor draws
 * them once, and the accessors hand out that same list, plain or wrapped in variants.
 */
#include "app/TreeImages.h"

#include <QPainter>
#include <QPixmap>

namespace Quillory {

namespace {

// A small calendar leaf with a coloured binding: the colour tells the level.
QIcon leaf(const QColor &binding, int rings, bool ruled)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, binding);
    p.setPen(QColor(0x20, 0x20, 0x20));
    for (int i = 0; i < rings; ++i) {
        // Spreads the rings over 8 pixels from x = 4: three rings land at 4, 8 and 12, two at 4
        // and 12. qMax keeps a single ring from dividing by zero.
        const int x = 4 + i * (8 / qMax(1, rings - 1));
        p.drawLine(x, 0, x, 3);
    }
    p.setPen(QColor(0xa0, 0xa0, 0xa0));
    if (ruled) {
        for (int y = 8; y <= 12; y += 2)
            p.drawLine(3, y, 12, y);
    } else {
        for (int y = 8; y <= 12; y += 2)
            for (int x = 3; x <= 12; x += 3)
                p.drawPoint(x, y);
    }
    return QIcon(pixmap);
}

} // namespace

TreeImages::TreeImages(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("ImageList"));
    // A picture's position in the list stands for its level, so the order matters.
    m_images = {leaf(QColor(0xc0, 0x30, 0x30), 3, false), leaf(QColor(0x30, 0x60, 0xc0), 2, false),
                leaf(QColor(0x30, 0x90, 0x40), 2, true)};
}

QVariantList TreeImages::decorations() const
{
    QVariantList list;
    for (const QIcon &icon : m_images)
        list.append(icon);
    return list;
}

} // namespace Quillory
