#pragma once

#include <QByteArray>

namespace Quillory {

// One member of an LHA archive as its header describes it, plus, for a
// member read from an existing archive, where its bytes lie.
struct LhaMember
{
    static constexpr quint32 CodePage932 = 932;
    static constexpr quint32 CodePageUtf8 = 65001;

    QByteArray method = QByteArrayLiteral("-lh0-");
    quint32 packedSize = 0;
    quint32 originalSize = 0;
    quint32 mtime = 0; // Unix seconds, UTC (level 2 only when read)
    quint16 dataCrc = 0;
    // Folders and name as bytes in the archive's encoding, '/' between
    // them (a byte that is no second byte in code page 932 or UTF-8).
    QByteArray path;
    quint32 codePage = 0; // 0: not stated
    quint16 unixMode = 0; // type and permission bits; 0: not stated
    bool isDirectory = false;

    int level = 2;
    qint64 offset = 0; // first header byte in the archive
    qint64 totalSize = 0; // header and data
};

} // namespace Quillory
