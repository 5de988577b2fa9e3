#include "app/DateTreeView.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace Quillory {

DateTreeView::DateTreeView(QWidget *parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setIndentation(19);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setUniformRowHeights(true);
    setAutoExpandDelay(-1);
    // The selection is hidden while the tree does not have the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Inactive, QPalette::Base));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Inactive, QPalette::Text));
    setPalette(pal);
}

QModelIndex DateTreeView::selectedNode() const
{
    if (!selectionModel())
        return {};
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

void DateTreeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    m_leftPressed = event->button() == Qt::LeftButton;
    // A click on empty space keeps the selection: the click then acts on
    // the node already selected.
    if (!indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void DateTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_leftPressed) {
        m_leftPressed = false;
        if (viewport()->rect().contains(event->position().toPoint()))
            Q_EMIT treeClicked();
    }
}

void DateTreeView::keyPressEvent(QKeyEvent *event)
{
    // While a node's text is edited the editor has the keys, and Enter
    // commits the edit there; it never reaches this view.
    const bool opens =
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && state() != EditingState;
    if (!opens) {
        QTreeView::keyPressEvent(event);
        return;
    }
    event->accept();
    // The keyboard's node is the one the person sees marked; make sure it
    // is the selected one, which is what the click's command works on.
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectedNode() != current)
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
    if (!selectedNode().isValid())
        return;
    Q_EMIT treeClicked();
}

} // namespace Quillory
