/*
 * Paints the icon on the first call and returns that same one afterwards. The first call needs a
 * running QGuiApplication, because a QPixmap cannot be made without one.
 */
#include "entries/MemoIcon.h"

#include <QPainter>
#include <QPixmap>

namespace Quillory {

QIcon MemoIcon::icon()
{
    static const QIcon icon = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setPen(QColor(0x00, 0x00, 0x80));
        p.setBrush(Qt::white);
        p.drawRect(2, 0, 11, 15);
        p.setPen(QColor(0x80, 0x80, 0x80));
        // Four rules, at y = 3, 6, 9 and 12.
        for (int y = 3; y <= 12; y += 3)
            p.drawLine(4, y, 11, y);
        p.setPen(QColor(0x80, 0x00, 0x00));
        p.drawLine(12, 10, 15, 13);
        return QIcon(pixmap);
    }();
    return icon;
}

} // namespace Quillory
