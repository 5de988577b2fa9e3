#pragma once

#include "app/FMain.h"
#include "app/core/TreeNodes.h"
#include "platform/Cp932.h"

#include <QStringList>

namespace Quillory {

// The bytes a text has in the journal's files.
inline QByteArray sj(const QString &text)
{
    return Cp932::encode(text).value();
}

// The tree as one line per node, indented by its level, for comparing.
inline QStringList treeLines(const TMainForm &form)
{
    QStringList lines;
    form.nodes()->forEach([&](TreeNode *n) { lines.append(QString(n->level, u' ') + form.nodes()->shown(n)); });
    return lines;
}

} // namespace Quillory
