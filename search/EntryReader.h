#pragma once

#include "search/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Quillory {

// Reads an entry file whole for the search, with the identity of what was
// read: taken from the open file before and after reading, so that a file
// changed meanwhile is read again rather than filed under the wrong state.
namespace EntryReader {

struct Read
{
    QByteArray bytes;
    FileIdentity identity;
};

// Nothing when the path holds no regular file, it cannot be read, or
// it is larger than EntryFiles::MaxEditableBytes (the editor does not
// open it either). A file that kept changing while it was
// read comes with an empty identity, which matches no file. `path` is in
// the file system's bytes; a link at its end is never followed.
std::optional<Read> read(const QByteArray &path);

} // namespace EntryReader

} // namespace Quillory
