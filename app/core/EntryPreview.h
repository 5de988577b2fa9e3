#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// What the tree's hint shows of an entry: the first line of the first of
// its places that can be opened, read no further than that line.
class EntryPreview final
{
public:
    EntryPreview() = delete;

    // Nothing when no place can be opened or the file holds no line.
    static std::optional<QString> firstLine(QByteArrayView title);
};
