/*
 * Routes messages and exceptions from handlers to one presenter, or to the debug log while none is
 * set. guard() hands a failure to the innermost Hold first, then to the living Collect, and
 * otherwise shows it. Both kinds of scope link themselves into one shared state and remember the
 * one they displaced, so they must end in reverse order of their creation.
 */
#include "platform/ErrorBox.h"

#include "platform/AppError.h"

#include <QDebug>

namespace Quillory::ErrorBox {

namespace {

struct State
{
    QString caption;
    Presenter presenter;
    // Not owned: each points to the innermost living scope, or is null when there is none.
    Hold *hold = nullptr;
    Collect *collect = nullptr;
};

State &state()
{
    static State s;
    return s;
}

// A text that already ends as the box would end it.
void present(const QString &text)
{
    if (state().presenter)
        state().presenter(state().caption, text);
    else
        qWarning().noquote() << text;
}

// Into the gathering when one lives, into the box otherwise.
void report(const QString &message)
{
    if (Collect *collect = state().collect)
        collect->add(message);
    else
        show(message);
}

} // namespace

void setCaption(const QString &caption)
{
    state().caption = caption;
}

Presenter setPresenter(Presenter presenter)
{
    return std::exchange(state().presenter, std::move(presenter));
}

QString textFor(const QString &message)
{
    // Compares code units: "x?" gets a full stop because U+003F is above U+002E, "x!" does not
    // because U+0021 is below.
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void show(const QString &message)
{
    present(textFor(message));
}

void note(const QString &message)
{
    report(message);
}

bool guard(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        if (Hold *hold = state().hold) {
            // Later failures under the same Hold are dropped, though guard() still returns false
            // for them.
            if (!hold->m_first)
                hold->m_first = std::current_exception();
            return false;
        }
        try {
            throw;
        } catch (const AppError &e) {
            report(e.message());
        } catch (const std::exception &e) {
            report(QString::fromLocal8Bit(e.what()));
        }
    }
    return false;
}

Hold::Hold()
    : m_outer(std::exchange(state().hold, this))
{
}

Hold::~Hold()
{
    // After release() the outer hold is already back in place, and a newer one may have been set
    // since.
    if (!m_released)
        state().hold = m_outer;
}

void Hold::release()
{
    m_released = true;
    // Unlinked before the rethrow, so that a guard() further out reports the error or gives it to
    // the outer hold.
    state().hold = m_outer;
    if (m_first)
        std::rethrow_exception(std::exchange(m_first, nullptr));
}

Collect::Collect()
    : m_outer(std::exchange(state().collect, this))
{
}

Collect::~Collect()
{
    if (!m_ended)
        state().collect = m_outer;
}

void Collect::add(const QString &message)
{
    // Completed before the comparison, so "x" and "x." count as one message.
    const QString text = textFor(message);
    if (!m_messages.contains(text))
        m_messages.append(text);
}

void Collect::showTogether()
{
    m_ended = true;
    state().collect = m_outer;
    if (!m_messages.isEmpty())
        present(m_messages.join(QStringLiteral("\n\n")));
}

} // namespace Quillory::ErrorBox
