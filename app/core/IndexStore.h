#pragma once

#include "app/core/TreeNodes.h"

#include <QString>

namespace Quillory {

// The tree on disk: the index file Quillory.qix in the working directory.
namespace IndexStore {

inline QString fileName()
{
    return QStringLiteral("Quillory.qix");
}

// Reads the tree. A missing or damaged file leaves it with what could be
// read; keepUnread() then keeps what could not.
TreeNodes::FileRead load(TreeNodes &nodes);

// When the load could not read every byte of the file, keeps the file
// as it is under the next free name Quillory-N.qix and returns that
// name; empty when there was nothing to keep. AppError "ファイル
// Quillory.qix を作成できません" when it cannot be kept.
QString keepUnread(TreeNodes &nodes);

// When the file on disk is no longer what the tree last read or wrote
// (another program, a sync tool or a hand edit changed it), keeps it as
// it is under the next free name Quillory-N.qix and returns that name;
// empty when it did not change. AppError as keepUnread().
QString keepChanged(TreeNodes &nodes);

// Writes the tree, after keeping what the load could not read (as
// keepUnread() does) if that has not been kept yet, and another
// program's version of the file (as keepChanged() does); when either
// cannot be kept, the file is not replaced. Returns the name of the
// other program's version when one was kept. AppError "ファイル
// Quillory.qix を作成できません" when anything fails. A symbolic link at
// the name gives way to the file, and ErrorBox::note tells the person
// (at the shutdown, with the other messages of the close).
QString save(TreeNodes &nodes);

// Quillory-1.qix, Quillory-2.qix, ...: the name of the n-th kept copy.
QString keptCopyName(int n);

} // namespace IndexStore

} // namespace Quillory
