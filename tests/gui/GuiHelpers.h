#pragma once

#include "app/DateTreeView.h"
#include "app/FMain.h"
#include "app/core/TreeNodes.h"
#include "entries/FMemo.h"
#include "platform/Cp932.h"

#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>

namespace Quillory {

// The bytes a text has in the journal's files.
inline QByteArray sj(const QString &text)
{
    return Cp932::encode(text).value();
}

// The tree's nodes, as the tree view shows them.
inline TreeNodes *treeNodes(const TMainForm &form)
{
    return qobject_cast<TreeNodes *>(form.TreeView->model());
}

// The entry windows in the frame, in the order they were created.
inline QList<TMemoForm *> entryWindows(const TMainForm &form)
{
    QList<TMemoForm *> forms;
    for (QMdiSubWindow *window : form.ClientArea->subWindowList(QMdiArea::CreationOrder)) {
        if (auto *entry = qobject_cast<TMemoForm *>(window))
            forms.append(entry);
    }
    return forms;
}

// The tree as one line per node, indented by its level, for comparing.
inline QStringList treeLines(const TMainForm &form)
{
    QStringList lines;
    TreeNodes *nodes = treeNodes(form);
    nodes->forEach([&](TreeNode *n) { lines.append(QString(n->level, u' ') + nodes->shown(n)); });
    return lines;
}

} // namespace Quillory
