#pragma once

#include <QDate>

#include <functional>

namespace Quillory {

// Today's local date. Everything that asks for "today" asks here, so that
// tests can set the day without touching the machine's clock.
namespace Clock {

QDate today();

// An empty function restores the system clock.
void setSource(std::function<QDate()> source);

} // namespace Clock

} // namespace Quillory
