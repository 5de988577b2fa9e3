#pragma once

#include "app/HintInfo.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace Quillory {

// The application's hint event: every tool tip of every control is asked
// for here first, as hints were on the system the program comes from. A
// control takes part when its ShowHint property is on. The hint's area is
// the whole control: once a hint is shown, moving inside the control asks
// for no new one until the pointer has left the control; an empty text
// shows nothing and is asked for again at the next rest.
class HintDispatcher final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(QString &text, bool &canShow, HintInfo &info)>;

    HintDispatcher(Handler handler, QObject *parent = nullptr);
    ~HintDispatcher() override;

    static void setShowHint(QWidget *control, bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler m_handler;
    QPointer<QWidget> m_shownFor; // the control whose hint is out
};

} // namespace Quillory
