#pragma once

#include "archive/LhaMember.h"

#include <QByteArrayView>

#include <optional>

// Member headers: level 2 written; levels 0, 1 and 2 read, as far as
// needed to know each member's path and extent.
class LhaHeader final
{
public:
    LhaHeader() = delete;

    enum class Problem {
        None,
        Truncated, // the archive ends inside a header or its data
        Malformed, // sizes or extensions that cannot be right
        BadChecksum, // header checksum or CRC does not match
        UnsupportedLevel,
    };

    // Limits that readers enforce on the header parts.
    static constexpr int MaxExtension = 4096;
    static constexpr int MaxFolderBytes = 1024;

    // Whether `path` ('/' between folders and name) can be written.
    static bool fits(QByteArrayView path);

    // A level-2 header for `member` (method, sizes, mtime, CRC, path, code
    // page, mode). Empty when the path does not fit.
    static QByteArray level2(const LhaMember &member);

    // Reads the header at `offset`; on success fills level, offset,
    // totalSize and the fields the header holds.
    static std::optional<LhaMember> read(QByteArrayView archive, qint64 offset, Problem *problem);
    // The same for an archive that is not held whole: `window` starts at
    // the header, and `remaining` bytes of the archive start there. A window
    // of MaxHeaderSpan bytes (or all that remain) holds every header this
    // reader takes.
    static std::optional<LhaMember> read(QByteArrayView window, qint64 offset, qint64 remaining, Problem *problem);
    static constexpr qint64 MaxHeaderSpan = qint64(128) << 10;
};
