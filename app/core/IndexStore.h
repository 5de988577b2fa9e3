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

    // Writes the tree. When the last load could not read every byte of the
    // file, those bytes are kept first under the next free name
    // Quillory-N.qix; when they cannot be kept, the file is not replaced.
    // AppError "ファイル Quillory.qix を作成できません" when either fails.
    static void save(const TreeNodes &nodes);

    // Quillory-1.qix, Quillory-2.qix, ...: the name of the n-th kept copy.
    static QString keptCopyName(int n);
};
