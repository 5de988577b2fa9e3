#include "app/DatePicker.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QLocale>

namespace Quillory {

DatePicker::DatePicker(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    // The long date form of the Japanese locale, whatever the machine's;
    // and the calendar names its months and weekdays in Japanese to match.
    setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    setLocale(japanese);
    calendarWidget()->setLocale(japanese);
    // The calendar takes its first weekday from the locale it was made with.
    calendarWidget()->setFirstDayOfWeek(japanese.firstDayOfWeek());
    m_popup = calendarWidget()->window();
    m_popup->installEventFilter(this);
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup && event->type() == QEvent::Hide) {
        // The calendar hands its date to the field while it hides; report
        // the close once that has happened.
        QMetaObject::invokeMethod(this, &DatePicker::closeUp, Qt::QueuedConnection);
    }
    return QDateEdit::eventFilter(watched, event);
}

} // namespace Quillory
