#include "entries/core/TemplateText.h"

namespace Quillory {

QByteArray TemplateText::fill(QByteArrayView text, QDate today)
{
    QByteArray out = text.toByteArray();
    const std::pair<QByteArrayView, int> placeholders[] = {
        {"$year", today.year()}, {"$month", today.month()}, {"$day", today.day()}};
    for (const auto &[placeholder, number] : placeholders) {
        const QByteArray digits = QByteArray::number(number);
        // Searching again from the start after each replacement is safe:
        // the digits put in contain no placeholder.
        for (qsizetype at = out.indexOf(placeholder); at >= 0; at = out.indexOf(placeholder))
            out.replace(at, placeholder.size(), digits);
    }
    return out;
}

} // namespace Quillory
