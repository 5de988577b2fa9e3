#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

// The standard error box: every error that no handler catches is shown here,
// with the application's title as caption, and the program goes on. The box
// itself is a window, so the application installs what shows it; until then
// (and in tests that record instead) messages go to the installed presenter.
class ErrorBox final
{
public:
    ErrorBox() = delete;

    using Presenter = std::function<void(const QString &caption, const QString &text)>;

    static void setCaption(const QString &caption);

    // Returns the previous presenter.
    static Presenter setPresenter(Presenter presenter);

    // A full stop is added when the message's last character sorts after
    // "." (so Japanese sentences get one, and "..." or "x." do not).
    static QString textFor(const QString &message);

    static void show(const QString &message);

    // The one net between Qt and the program's handlers: every handler Qt
    // calls runs through here. An AppError (or any other exception) it
    // raises is shown in the box instead of travelling on into Qt's frames.
    // Returns false when it failed.
    static bool guard(const std::function<void()> &handler);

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
        Hold *m_outer;
        std::exception_ptr m_first;
        bool m_released = false;
        friend class ErrorBox;
    };

    // While a Collect lives, guard() gathers the messages of every failure
    // instead of showing each: a sequence that must run to its end (the
    // shutdown) shows them together afterwards, in one box.
    class Collect final
    {
    public:
        Collect();
        ~Collect();
        Collect(const Collect &) = delete;
        Collect &operator=(const Collect &) = delete;

        const QStringList &messages() const { return m_messages; }
        // Ends the gathering and shows what was gathered, if anything, in
        // one box (each message once).
        void showTogether();

    private:
        Collect *m_outer;
        QStringList m_messages;
        bool m_ended = false;
        friend class ErrorBox;
    };
};
