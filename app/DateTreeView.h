#pragma once

#include <QTreeView>

namespace Quillory {

// The date tree's view. A click anywhere in it (on a node or on empty
// space) is reported once the button is released, after the click has
// selected what it selects; Enter or Space on the node with the keyboard's
// focus is reported the same way, so that a day opens from the keyboard as
// it does with the mouse. Moving the selection, from code or with the
// arrow keys, is no click. A right click does not change the selection.
class DateTreeView final : public QTreeView
{
    Q_OBJECT

public:
    explicit DateTreeView(QWidget *parent = nullptr);

    QModelIndex selectedNode() const;

Q_SIGNALS:
    void treeClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_leftPressed = false;
};

} // namespace Quillory
