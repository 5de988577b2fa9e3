#pragma once

#include <QDate>

// The first start of a new day: the settings file records the last day of
// use ("Application"/"Lastday"), which shutdown writes.
class DayChange final
{
public:
    DayChange() = delete;

    // True when a last day is recorded and it is another day than today,
    // earlier or later. A value that is empty or no date counts as today.
    static bool due(QDate today);
};
