#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace Quillory {

// While it lives, what a person does to any window but one (keys, clicks,
// the wheel) is dropped, as a modal window would have it; painting, timers
// and closing go on (a close on the system's request to end must be heard).
// It covers the moment before a progress window shows.
class InputHold final : public QObject
{
    Q_OBJECT

public:
    explicit InputHold(QWidget *allowed);
    ~InputHold() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_allowed;
};

} // namespace Quillory
