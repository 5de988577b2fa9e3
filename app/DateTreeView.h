#pragma once

#include <QTreeView>

namespace Quillory {

// The date tree's view. A click anywhere in it (on a node or on empty
// space) is reported once the button is released, after the click has
// selected what it selects; selecting from code or with the keyboard is no
// click. A right click does not change the selection.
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

private:
    bool m_leftPressed = false;
};

} // namespace Quillory
