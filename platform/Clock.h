#pragma once

#include <QDate>

#include <functional>

// Today's local date. Everything that asks for "today" asks here, so that
// tests can set the day without touching the machine's clock.
class Clock final
{
public:
    Clock() = delete;

    static QDate today();

    // An empty function restores the system clock.
    static void setSource(std::function<QDate()> source);
};
