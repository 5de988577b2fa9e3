#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Quillory {

// What the tree's hint shows of an entry: the first line of the first of
// its places that can be opened, read no further than that line.
namespace EntryPreview {

// Nothing when no place can be opened or the file holds no line.
std::optional<QString> firstLine(QByteArrayView title);

} // namespace EntryPreview

} // namespace Quillory
