#pragma once

#include <QDateEdit>

namespace Quillory {

// A date field with a drop-down calendar that tells when the calendar
// closes, whether a day was picked or the calendar was dismissed. Changing
// the date in the field itself tells nothing.
class DatePicker final : public QDateEdit
{
    Q_OBJECT

public:
    explicit DatePicker(QWidget *parent = nullptr);

    // The window of the drop-down calendar.
    QWidget *popup() const { return m_popup; }

Q_SIGNALS:
    void closeUp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The calendar's bar names the year first, as Japanese dates do.
    void putYearFirst();

    QWidget *m_popup = nullptr;
};

} // namespace Quillory
