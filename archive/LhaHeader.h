#pragma once

#include "archive/LhaMember.h"

#include <QByteArrayView>
#include <QObject>

#include <optional>

namespace Quillory {

// Member headers: level 2 written; levels 0, 1 and 2 read, as far as
// needed to know each member's path and extent.
namespace LhaHeader {
Q_NAMESPACE

enum class Problem {
    None,
    Truncated, // the archive ends inside a header or its data
    Malformed, // sizes or extensions that cannot be right
    BadChecksum, // header checksum or CRC does not match
    UnsupportedLevel,
};
Q_ENUM_NS(Problem)

// Limits that readers enforce on the header parts.
inline constexpr int MaxExtension = 4096;
inline constexpr int MaxFolderBytes = 1024;

// Whether `path` ('/' between folders and name) can be written.
bool fits(QByteArrayView path);

// A level-2 header for `member` (method, sizes, mtime, CRC, path, code
// page, mode). Empty when the path does not fit.
QByteArray level2(const LhaMember &member);

// Reads the header at `offset`; on success fills level, offset,
// totalSize and the fields the header holds.
std::optional<LhaMember> read(QByteArrayView archive, qint64 offset, Problem *problem);
// The same for an archive that is not held whole: `window` starts at
// the header, and `remaining` bytes of the archive start there. A window
// of MaxHeaderSpan bytes (or all that remain) holds every header this
// reader takes.
std::optional<LhaMember> read(QByteArrayView window, qint64 offset, qint64 remaining, Problem *problem);
inline constexpr qint64 MaxHeaderSpan = qint64(128) << 10;

} // namespace LhaHeader

} // namespace Quillory
