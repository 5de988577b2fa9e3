/*
 * Finds the day a title names, and the relative path of an entry's file from its title, day and
 * place.
 */
#include "search/EntryRecord.h"

#include "entries/core/EntryFiles.h"
#include "entries/core/EntryTitle.h"

namespace Quillory {

QString EntryRecord::pathOf(const QByteArray &title, qint64 day, EntryPlace place)
{
    const QDate date = day ? QDate::fromJulianDay(day) : QDate();
    const QStringList places =
        EntryFiles::candidates(title, date.isValid() ? date.year() : 0, date.isValid() ? date.month() : 0);
    // The enum's value is the index, so its order must match the candidates'.
    const qsizetype i = qsizetype(place);
    return i < places.size() ? places.at(i) : QString();
}

qint64 EntryRecord::dayOf(QByteArrayView title)
{
    const std::optional<QDate> date = EntryTitle::toDate(title);
    return date ? date->toJulianDay() : 0;
}

} // namespace Quillory
