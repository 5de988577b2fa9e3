#pragma once

#include <QDateTime>
#include <QList>

namespace Quillory {

// Which versions of one entry stay: every version of the last 30 days,
// then the newest of each day for a year, then the newest of each month;
// and always the newest version of all, however old (a deleted entry's
// last text included).
namespace HistoryRetention {

constexpr int KeepAllDays = 30;
constexpr int KeepDailyDays = 365;

// times: one entry's versions, newest first (UTC). Days and months are
// the person's local ones, as the journal's titles are. Returns, for each
// version in the same order, whether it stays.
QList<bool> keep(const QList<QDateTime> &times, const QDateTime &now);

} // namespace HistoryRetention

} // namespace Quillory
