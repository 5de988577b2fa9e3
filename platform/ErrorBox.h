#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace Quillory {

// The standard error box: every error that no handler catches is shown here,
// with the application's title as caption, and the program goes on. The box
// itself is a window, so the application installs what shows it; until then
// (and in tests that record instead) messages go to the installed presenter.
namespace ErrorBox {

using Presenter = std::function<void(const QString &caption, const QString &text)>;

void setCaption(const QString &caption);

// Returns the previous presenter.
Presenter setPresenter(Presenter presenter);

// A full stop is added when the message's last character sorts after
// "." (so Japanese sentences get one, and "..." or "x." do not).
QString textFor(const QString &message);

void show(const QString &message);

// Something the person must hear of that is no failure (a copy kept
// under a new name): gathered with the failures while a Collect lives,
// so that the shutdown says everything in one box; shown at once
// otherwise.
void note(const QString &message);

// The one net between Qt and the program's handlers: every handler Qt
// calls runs through here. An AppError (or any other exception) it
// raises is shown in the box instead of travelling on into Qt's frames.
// Returns false when it failed.
bool guard(const std::function<void()> &handler);

// A signal bound to a handler that runs through guard(): how every
// handler of a control is bound. The handler takes the signal's first
// arguments, as many as it names.
template<typename Sender, typename Signal, typename Receiver, typename Owner, typename... Args>
QMetaObject::Connection connect(const Sender *sender, Signal signal, Receiver *receiver,
                                void (Owner::*handler)(Args...))
{
    return QObject::connect(sender, signal, receiver,
                            [receiver, handler](Args... args) { guard([&] { (receiver->*handler)(args...); }); });
}

// While a Hold lives, guard() keeps the first error instead of showing
// it, and release() raises it again: a handler that runs as a side
// effect of a step (setting a field runs its change handler) then fails
// that step, as it would have had it been called directly.
class Hold final
{
public:
    Hold();
    ~Hold();
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

    // Raises the first error held, if any, and ends the hold.
    void release();

private:
    friend bool guard(const std::function<void()> &handler);

    Hold *m_outer;
    std::exception_ptr m_first;
    bool m_released = false;
};

// While a Collect lives, guard() and note() gather their messages instead
// of showing each: a sequence that must run to its end (the shutdown) shows
// them together afterwards, in one box.
class Collect final
{
public:
    Collect();
    ~Collect();
    Collect(const Collect &) = delete;
    Collect &operator=(const Collect &) = delete;

    const QStringList &messages() const { return m_messages; }
    // Each message once, as the box would end it.
    void add(const QString &message);
    // Ends the gathering and shows what was gathered, if anything, in
    // one box.
    void showTogether();

private:
    Collect *m_outer;
    QStringList m_messages;
    bool m_ended = false;
};

} // namespace ErrorBox

} // namespace Quillory
