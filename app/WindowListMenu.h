#pragma once

#include <QList>
#include <QObject>

class QAction;
class QActionGroup;
class QMdiArea;
class QMenu;

namespace Quillory {

class EntryWindows;

// The list of open entry windows at the end of the Window menu, made
// afresh each time the menu opens: one item per window in the order they
// were opened, the active one checked; choosing one brings it forward.
class WindowListMenu final : public QObject
{
    Q_OBJECT

public:
    WindowListMenu(QMenu *menu, QMdiArea *area, const EntryWindows &windows);

private:
    void rebuild();

    QMenu *m_menu;
    QMdiArea *m_area;
    const EntryWindows &m_windows;
    QActionGroup *m_group;
    QList<QAction *> m_items;
};

} // namespace Quillory
