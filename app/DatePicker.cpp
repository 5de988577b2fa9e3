#include "DatePicker.h"

#include <QCalendarWidget>
#include <QEvent>

DatePicker::DatePicker(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    // The long date form of the Japanese locale, whatever the machine's.
    setDisplayFormat(QStringLiteral("yyyy年M月d日"));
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
