#pragma once

#include <QString>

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
    static QString caption();

    // Returns the previous presenter.
    static Presenter setPresenter(Presenter presenter);

    // A full stop is added when the message's last character sorts after
    // "." (so Japanese sentences get one, and "..." or "x." do not).
    static QString textFor(const QString &message);

    static void show(const QString &message);

    // Runs a handler; an AppError (or any other exception) it raises is
    // shown in the box instead of travelling on. Returns false when it
    // failed.
    static bool guard(const std::function<void()> &handler);
};
