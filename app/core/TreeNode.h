#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

namespace Quillory {

// One node of the date tree. It holds a text and nothing else: what ties a
// node to an entry is the title its path spells.
class TreeNode final
{
public:
    // Code page 932 bytes, as stored in the index file. Nodes read from the
    // file share the tree's copy of it: keep a deep copy (or build a new
    // text from it) when it must outlive the tree.
    QByteArray text;
    TreeNode *parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> children;
    int row = 0; // position among its siblings
    int level = 0; // number of ancestors: 0 year, 1 month, 2 day
    int imageIndex = -1;
    int selectedIndex = -1;
    bool childrenQueued = false; // sibling order of the children may be off
};

} // namespace Quillory
