#pragma once

#include <QIcon>

// The entry window's own 16 by 16 icon: a page of ruled paper.
class MemoIcon final
{
public:
    MemoIcon() = delete;

    static QIcon icon();
};
