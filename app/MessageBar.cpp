/*
 * Builds a bar that starts hidden and appears when say gives it a message. The close button and
 * the timer merely hide it, so the same bar serves the next message.
 */
#include "app/MessageBar.h"

#include "entries/NoticeLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace Quillory {

MessageBar::MessageBar(QWidget *parent)
    : QFrame(parent)
    , MessageLabel(new QLabel(this))
    , CloseButton(new QToolButton(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("MessageBar"));
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    setFrameShape(QFrame::StyledPanel);
    NoticeLook::apply(this);
    MessageLabel->setWordWrap(true);
    // Text that looks like markup is shown as written instead of being formatted.
    MessageLabel->setTextFormat(Qt::PlainText);
    MessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CloseButton->setText(QStringLiteral("×"));
    CloseButton->setToolTip(QStringLiteral("このお知らせを閉じる"));
    CloseButton->setAccessibleName(QStringLiteral("お知らせを閉じる"));
    CloseButton->setAutoRaise(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 4, 3);
    row->addWidget(MessageLabel, 1);
    row->addWidget(CloseButton, 0, Qt::AlignTop);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    connect(CloseButton, &QToolButton::clicked, this, &QWidget::hide);
    hide();
}

void MessageBar::say(const QString &message, Lasting lasting)
{
    MessageLabel->setText(message);
    // Starting a running timer gives the new message its full 20000 ms. A message that stays has
    // to stop the timer, or the timeout of an earlier one would hide it.
    if (lasting == Lasting::AWhile)
        m_timer->start(AWhileMs);
    else
        m_timer->stop();
    show();
}

} // namespace Quillory
