#pragma once

#include <QDate>

namespace Quillory {

// The first start of a new day: the settings file records the last day of
// use ("Application"/"Lastday"), which shutdown writes.
namespace DayChange {

// True when a last day is recorded and it is another day than today,
// earlier or later. A value that is empty or no date counts as today.
bool due(QDate today);

} // namespace DayChange

} // namespace Quillory
