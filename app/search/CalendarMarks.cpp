/*
 * Bolds and underlines the days of the calendar's shown page for which hasEntry answers true,
 * first clearing the formats it set on the pass before.
 */
#include "app/search/CalendarMarks.h"

#include <QCalendarWidget>
#include <QTextCharFormat>

namespace Quillory {

CalendarMarks::CalendarMarks(QCalendarWidget *calendar, std::function<bool(QDate)> hasEntry, QObject *parent)
    : QObject(parent)
    , m_calendar(calendar)
    , m_hasEntry(std::move(hasEntry))
{
    connect(calendar, &QCalendarWidget::currentPageChanged, this, &CalendarMarks::refresh);
}

void CalendarMarks::refresh()
{
    for (const QDate &d : m_marked)
        m_calendar->setDateTextFormat(d, QTextCharFormat());
    m_marked.clear();
    const QDate first(m_calendar->yearShown(), m_calendar->monthShown(), 1);
    if (!first.isValid())
        return;
    // The page shows a few days of the months before and after.
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontUnderline(true);
    // From a week before the 1st up to, not including, the 15th of the next month: for March 2024,
    // 23 February to 14 April.
    for (QDate d = first.addDays(-7); d < first.addMonths(1).addDays(14); d = d.addDays(1)) {
        if (m_hasEntry(d)) {
            m_calendar->setDateTextFormat(d, bold);
            m_marked.push_back(d);
        }
    }
}

} // namespace Quillory
