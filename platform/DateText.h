#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>

#include <optional>

namespace Quillory {

// Dates as text, fixed to the Japanese short date form the journal was
// written for, whatever the machine's locale says.
namespace DateText {

// Formats with date letters (case ignored; a run is a row of identical
// characters, so "Yy" is two runs):
//   y, yy   year in two digits        yyy and longer  year in four digits
//   m       month without padding     mm and longer   month in two digits
//   d       day without padding       dd and longer   day in two digits
// Every other character, including both bytes of a two-byte character,
// is copied as it is. An invalid date gives the empty text.
QByteArray format(QDate date, QByteArrayView pattern);

// The short date form, yyyy/MM/dd: 2000/11/20.
QByteArray shortDate(QDate date);

// Reads the short date form: year, month and day as decimal numbers
// separated by `/`. Spaces may stand before each number and before each
// separator; after the day one `/` and spaces may follow, nothing else.
// The year is taken as written (99 is the year 99), the date must exist
// and lie in the years 1 to 9999.
std::optional<QDate> parseShortDate(QByteArrayView text);

} // namespace DateText

} // namespace Quillory
