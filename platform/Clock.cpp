/*
 * Answers with the date from a replaceable function held in one static, or the system's date while
 * that function is empty.
 */
#include "platform/Clock.h"

namespace Quillory {

namespace {
std::function<QDate()> &source()
{
    static std::function<QDate()> s;
    return s;
}
} // namespace

QDate Clock::today()
{
    if (const auto &s = source())
        return s();
    return QDate::currentDate();
}

void Clock::setSource(std::function<QDate()> s)
{
    source() = std::move(s);
}

} // namespace Quillory
