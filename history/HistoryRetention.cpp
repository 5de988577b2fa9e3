#include "history/HistoryRetention.h"

#include <QDate>

namespace Quillory {

QList<bool> HistoryRetention::keep(const QList<QDateTime> &times, const QDateTime &now)
{
    QList<bool> kept(times.size(), false);
    const QDateTime allSince = now.addDays(-KeepAllDays);
    const QDateTime dailySince = now.addDays(-KeepDailyDays);
    // The newest version of each day or month is the first one met, as the
    // list runs from new to old.
    QDate lastDay;
    int lastMonth = -1;
    for (qsizetype i = 0; i < times.size(); ++i) {
        const QDateTime &t = times[i];
        const QDate day = t.toLocalTime().date();
        const int month = day.year() * 12 + day.month();
        if (i == 0 || t >= allSince)
            kept[i] = true;
        else if (t >= dailySince)
            kept[i] = day != lastDay;
        else
            kept[i] = month != lastMonth;
        lastDay = day;
        lastMonth = month;
    }
    return kept;
}

} // namespace Quillory
