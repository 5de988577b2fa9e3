#pragma once

#include <QDate>
#include <QObject>

#include <functional>
#include <vector>

class QCalendarWidget;

namespace Quillory {

// Days that hold an entry shown in bold in a calendar: only the days of the
// page shown are marked, so that a journal of many years costs what one
// month does.
class CalendarMarks final : public QObject
{
    Q_OBJECT

public:
    // parent: whoever owns what hasEntry reads, so that the marks go with it.
    CalendarMarks(QCalendarWidget *calendar, std::function<bool(QDate)> hasEntry, QObject *parent);

    // What is known changed: mark the page again.
    void refresh();

private:
    QCalendarWidget *m_calendar;
    std::function<bool(QDate)> m_hasEntry;
    std::vector<QDate> m_marked;
};

} // namespace Quillory
