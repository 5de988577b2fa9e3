#include "platform/ErrorBox.h"

#include "platform/AppError.h"

#include <QDebug>

namespace {

struct State
{
    QString caption;
    ErrorBox::Presenter presenter;
    ErrorBox::Hold *hold = nullptr;
    ErrorBox::Collect *collect = nullptr;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

void ErrorBox::setCaption(const QString &caption)
{
    state().caption = caption;
}

ErrorBox::Presenter ErrorBox::setPresenter(Presenter presenter)
{
    return std::exchange(state().presenter, std::move(presenter));
}

QString ErrorBox::textFor(const QString &message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void ErrorBox::show(const QString &message)
{
    const QString text = textFor(message);
    if (state().presenter)
        state().presenter(state().caption, text);
    else
        qWarning().noquote() << text;
}

void ErrorBox::note(const QString &message)
{
    if (Collect *collect = state().collect) {
        const QString text = textFor(message);
        if (!collect->m_messages.contains(text))
            collect->m_messages.append(text);
        return;
    }
    show(message);
}

bool ErrorBox::guard(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        if (Hold *hold = state().hold) {
            if (!hold->m_first)
                hold->m_first = std::current_exception();
            return false;
        }
        QString message;
        try {
            throw;
        } catch (const AppError &e) {
            message = e.message();
        } catch (const std::exception &e) {
            message = QString::fromLocal8Bit(e.what());
        }
        if (Collect *collect = state().collect) {
            const QString text = textFor(message);
            if (!collect->m_messages.contains(text))
                collect->m_messages.append(text);
        } else {
            show(message);
        }
    }
    return false;
}

ErrorBox::Hold::Hold()
    : m_outer(std::exchange(state().hold, this))
{
}

ErrorBox::Hold::~Hold()
{
    if (!m_released)
        state().hold = m_outer;
}

void ErrorBox::Hold::release()
{
    m_released = true;
    state().hold = m_outer;
    if (m_first)
        std::rethrow_exception(std::exchange(m_first, nullptr));
}

ErrorBox::Collect::Collect()
    : m_outer(std::exchange(state().collect, this))
{
}

ErrorBox::Collect::~Collect()
{
    if (!m_ended)
        state().collect = m_outer;
}

void ErrorBox::Collect::showTogether()
{
    m_ended = true;
    state().collect = m_outer;
    if (m_messages.isEmpty())
        return;
    // Each message already ends as the box would end it.
    const QString text = m_messages.join(QStringLiteral("\n\n"));
    if (state().presenter)
        state().presenter(state().caption, text);
    else
        qWarning().noquote() << text;
}
