/*
 * Keeps the window entries at the end of a menu current by deleting and rebuilding them whenever
 * the menu is about to show. Between openings the list may be out of date, so a chosen item checks
 * that its window still exists before bringing it forward.
 */
#include "app/WindowListMenu.h"

#include "app/EntryWindows.h"
#include "app/core/WindowListText.h"
#include "entries/FMemo.h"
#include "platform/ErrorBox.h"

#include <QAction>
#include <QActionGroup>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>

namespace Quillory {

WindowListMenu::WindowListMenu(QMenu *menu, QMdiArea *area, const EntryWindows &windows)
    : QObject(menu)
    , m_menu(menu)
    , m_area(area)
    , m_windows(windows)
    , m_group(new QActionGroup(this))
{
    connect(menu, &QMenu::aboutToShow, this, &WindowListMenu::rebuild);
}

void WindowListMenu::rebuild()
{
    // Deleting an action also takes it out of the menu and the group. The separator is in m_items
    // too, so separators do not pile up.
    qDeleteAll(m_items);
    m_items.clear();
    const QList<TMemoForm *> forms = m_windows.all();
    if (forms.isEmpty())
        return;
    m_items.append(m_menu->addSeparator());
    int number = 0;
    for (TMemoForm *form : forms) {
        QAction *item = m_menu->addAction(WindowListText::caption(++number, form->windowTitle()));
        item->setObjectName(QStringLiteral("WindowListMenuItem%1").arg(number));
        item->setCheckable(true);
        item->setChecked(form == m_area->activeSubWindow());
        item->setActionGroup(m_group);
        // The window may close while the menu is open (a save finishing).
        connect(item, &QAction::triggered, this, [this, window = QPointer<TMemoForm>(form)] {
            // An exception must not escape into Qt's event loop, so the guard encloses the whole
            // action.
            ErrorBox::guard([&] {
                if (window)
                    m_windows.bringForward(window);
            });
        });
        m_items.append(item);
    }
}

} // namespace Quillory
