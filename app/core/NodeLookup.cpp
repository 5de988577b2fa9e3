#include "app/core/NodeLookup.h"

#include "app/core/TreeNodes.h"

namespace Quillory {

namespace {

TreeNode *findIn(const std::vector<std::unique_ptr<TreeNode>> &siblings, QByteArrayView rest)
{
    for (const auto &node : siblings) {
        if (!rest.startsWith(node->text))
            continue;
        if (rest.size() == node->text.size())
            return node.get();
        // An empty label would match without taking anything: no title
        // reaches further through it than through its parent.
        if (node->text.isEmpty())
            continue;
        if (TreeNode *found = findIn(node->children, rest.sliced(node->text.size())))
            return found;
    }
    return nullptr;
}

} // namespace

TreeNode *NodeLookup::byTitle(const TreeNodes &nodes, QByteArrayView title)
{
    if (title.isEmpty())
        return nullptr;
    return findIn(nodes.roots(), title);
}

} // namespace Quillory
