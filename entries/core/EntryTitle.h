#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>

#include <array>
#include <optional>

namespace Quillory {

// Entry titles: the text that names an entry, its window and its file. A
// day's title is its tree labels joined, 2000年11月20日; any other text is a
// title too, and only some titles are dates.
namespace EntryTitle {

const QByteArray &yearMarker(); // 年
const QByteArray &monthMarker(); // 月
const QByteArray &dayMarker(); // 日

// The tree's labels of a day: 2000年, 11月, 20日 (the year in four
// digits, month and day without leading zeros).
std::array<QByteArray, 3> dateLabels(QDate date);

// A day's title: its labels joined.
QByteArray forDate(QDate date);

// The date a title names: the markers are found on character boundaries,
// turned into the short date form in place and read back. nullopt when
// a marker is missing or the result is no calendar date.
std::optional<QDate> toDate(QByteArrayView title);

// Whether the title can be the name of a file in the journal folder.
// Titles come from tree labels that the user can edit, so a title that
// would reach another folder, holds a control character or holds bytes
// that are no code page 932 text names no file at all.
bool namesFile(QByteArrayView title);

} // namespace EntryTitle

} // namespace Quillory
