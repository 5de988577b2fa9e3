#pragma once

#include <QString>

class TreeNodes;

// The tree on disk: the index file Quillory.qix in the working directory.
class IndexStore final
{
public:
    IndexStore() = delete;

    static QString fileName() { return QStringLiteral("Quillory.qix"); }

    // Reads the tree; AppError as TreeNodes::loadFromFile raises it.
    static void load(TreeNodes &nodes);

    // When the load could not read every byte of the file, keeps the file
    // as it is under the next free name Quillory-N.qix and returns that
    // name; empty when there was nothing to keep. AppError "ファイル
    // Quillory.qix を作成できません" when it cannot be kept.
    static QString keepUnread(TreeNodes &nodes);

    // Writes the tree, after keeping what the load could not read (as
    // keepUnread() does) if that has not been kept yet; when it cannot be
    // kept, the file is not replaced. AppError "ファイル Quillory.qix を作成
    // できません" when either fails.
    static void save(TreeNodes &nodes);

    // Quillory-1.qix, Quillory-2.qix, ...: the name of the n-th kept copy.
    static QString keptCopyName(int n);
};
