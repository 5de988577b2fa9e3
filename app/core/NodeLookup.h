#pragma once

#include <QByteArrayView>

namespace Quillory {

class TreeNode;
class TreeNodes;

// The tree's node for an entry title, found without changing the tree: a
// node's title is its path's labels joined, so each label on the way must
// begin what is left of the title.
namespace NodeLookup {

// The first such node in the tree's order, or null.
TreeNode *byTitle(const TreeNodes &nodes, QByteArrayView title);

} // namespace NodeLookup

} // namespace Quillory
