#include "app/DatePicker.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>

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
    putYearFirst();
    m_popup = calendarWidget()->window();
    m_popup->installEventFilter(this);
}

void DatePicker::putYearFirst()
{
    // Qt's bar reads "6月 2000": its month button stands before the year's.
    // Moved behind the year, with 年 between them, it reads 2000年6月. The
    // year's field, shown over its button while it is edited, follows the
    // button wherever it stands.
    QCalendarWidget *calendar = calendarWidget();
    auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    auto *year = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
    auto *bar = month ? qobject_cast<QHBoxLayout *>(month->parentWidget()->layout()) : nullptr;
    if (!year || !bar || bar->indexOf(year) < 0)
        return;
    bar->removeWidget(month);
    auto *yearMark = new QLabel(QStringLiteral("年"), month->parentWidget());
    yearMark->setObjectName(QStringLiteral("YearMarkLabel"));
    yearMark->setFont(year->font());
    yearMark->setForegroundRole(QPalette::ButtonText);
    yearMark->setPalette(year->palette());
    const int after = bar->indexOf(year) + 1;
    bar->insertWidget(after, yearMark);
    bar->insertWidget(after + 1, month);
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
