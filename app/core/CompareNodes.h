#pragma once

#include <QtGlobal>

namespace Quillory {

class TreeNode;

// The order of siblings in the date tree: one-digit months and days sort as
// if they had a leading zero (2日 before 10日, 9月 before 10月), everything
// else in unsigned byte order. −1, 0 or +1; data is not used.
int CompareNodes(const TreeNode *node1, const TreeNode *node2, qint32 data);

} // namespace Quillory
