/*
 * Builds a hidden bar with a message above a row of three buttons and shows it for a given file
 * path. The buttons carry no action of their own here; they are public so that the owner can
 * connect them. Once shown, the bar stays until its owner hides it.
 */
#include "entries/OutsideChangeBar.h"

#include "entries/NoticeLook.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quillory {

OutsideChangeBar::OutsideChangeBar(QWidget *parent)
    : QFrame(parent)
    , MessageLabel(new QLabel(this))
    , DifferenceButton(new QPushButton(QStringLiteral("違いを表示(&I)"), this))
    , TakeDiskButton(new QPushButton(QStringLiteral("ディスク上の版にする(&R)"), this))
    , KeepOwnButton(new QPushButton(QStringLiteral("この画面の文章を残す(&K)"), this))
{
    setObjectName(QStringLiteral("OutsideChangeBar"));
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    DifferenceButton->setObjectName(QStringLiteral("DifferenceButton"));
    TakeDiskButton->setObjectName(QStringLiteral("TakeDiskButton"));
    KeepOwnButton->setObjectName(QStringLiteral("KeepOwnButton"));
    setFrameShape(QFrame::StyledPanel);
    NoticeLook::apply(this);
    MessageLabel->setWordWrap(true);
    // A path may hold characters that look like markup; as plain text they are shown as they are.
    MessageLabel->setTextFormat(Qt::PlainText);
    // The buttons must never take the caret from the text by themselves.
    for (QPushButton *button : {DifferenceButton, TakeDiskButton, KeepOwnButton}) {
        // Inside a dialog, an auto-default button could be pressed by Enter.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(4);
    column->addWidget(MessageLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(DifferenceButton);
    buttons->addWidget(TakeDiskButton);
    buttons->addWidget(KeepOwnButton);
    // The stretch takes the spare width, which keeps the buttons together at the left.
    buttons->addStretch(1);
    column->addLayout(buttons);
    hide();
}

// A second call while the bar is up only replaces the path in the message.
void OutsideChangeBar::showFor(const QString &path)
{
    MessageLabel->setText(
        QStringLiteral("ほかのプログラムが %1 を書き換えました。この画面の文章はまだ保存されていません。"
                       "どちらを残すか選んでください。")
            .arg(QDir::toNativeSeparators(path)));
    show();
}

} // namespace Quillory
