#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace Quillory {

// A line an entry window shows under its text when other versions of the
// entry are kept (copies beside it, a sync tool's conflict files, text an
// earlier run left for later, discarded copies), so that none of them is
// forgotten; its button opens them. Hidden when there are none.
class KeptVersionsBar final : public QFrame
{
    Q_OBJECT

public:
    explicit KeptVersionsBar(QWidget *parent = nullptr);

    // count: how many versions are kept; leftForLater: whether one is the
    // text an earlier run left to be decided on.
    void showCount(qsizetype count, bool leftForLater);

    QLabel *MessageLabel;
    QPushButton *ShowButton;
};

} // namespace Quillory
