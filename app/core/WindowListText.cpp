/*
 * Builds a menu caption, doubling the title's ampersands before the prefix adds its own.
 */
#include "app/core/WindowListText.h"

namespace Quillory {

QString WindowListText::caption(int number, const QString &title)
{
    QString shown = title;
    shown.replace(u'&', QStringLiteral("&&"));
    const QString prefix = number <= 9 ? QStringLiteral("&%1 ") : QStringLiteral("%1 ");
    // arg() sees only the prefix, so a %1 inside a title stays as it is.
    return prefix.arg(number) + shown;
}

} // namespace Quillory
