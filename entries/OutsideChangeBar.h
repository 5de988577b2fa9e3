#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace Quillory {

// The bar an entry window shows above its text when another program changed
// the entry's file while the window holds unsaved changes. It asks without
// stopping anything: the person may go on typing and decide later. The
// window binds the buttons.
class OutsideChangeBar final : public QFrame
{
    Q_OBJECT

public:
    explicit OutsideChangeBar(QWidget *parent = nullptr);

    // Shows the bar for the file at path.
    void showFor(const QString &path);

    QLabel *MessageLabel;
    QPushButton *DifferenceButton;
    QPushButton *TakeDiskButton;
    QPushButton *KeepOwnButton;
};

} // namespace Quillory
