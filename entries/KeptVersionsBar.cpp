/*
 * A strip with a wrapping message that takes the spare width and a button beside it. It starts
 * hidden, and each call of showCount() decides afresh whether it is seen.
 */
#include "entries/KeptVersionsBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace Quillory {

KeptVersionsBar::KeptVersionsBar(QWidget *parent)
    : QFrame(parent)
    , MessageLabel(new QLabel(this))
    , ShowButton(new QPushButton(QStringLiteral("ほかの版を見る(&B)..."), this))
{
    setObjectName(QStringLiteral("KeptVersionsBar"));
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    ShowButton->setObjectName(QStringLiteral("ShowButton"));
    setFrameShape(QFrame::StyledPanel);
    MessageLabel->setWordWrap(true);
    MessageLabel->setTextFormat(Qt::PlainText);
    // Opening the versions is the person's choice: the caret stays in the
    // text until then.
    ShowButton->setAutoDefault(false);
    // Tab can still reach the button, but a click leaves the focus where it was.
    ShowButton->setFocusPolicy(Qt::TabFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(MessageLabel, 1);
    row->addWidget(ShowButton);
    hide();
}

// Zero hides the strip and leaves the old message in the label. With 3, the message names 3
// versions, and leftForLater adds a second sentence to it.
void KeptVersionsBar::showCount(qsizetype count, bool leftForLater)
{
    if (count == 0) {
        hide();
        return;
    }
    QString text = QStringLiteral("この日記には、残してあるほかの版が %1 つあります。").arg(count);
    if (leftForLater)
        text += QStringLiteral("前回保存されなかった文章もその中にあります。");
    MessageLabel->setText(text);
    show();
}

} // namespace Quillory
