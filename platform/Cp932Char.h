#pragma once

#include <QByteArrayView>

namespace Quillory {

// Where a character of code page 932 text ends. The second byte of a
// two-byte character can be an ASCII letter, `]`, `\` or `d`/`m`/`y`, so
// whatever looks for ASCII in such text must step over whole characters.
namespace Cp932Char {

constexpr bool isLeadByte(uchar b) noexcept
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

constexpr bool isTrailByte(uchar b) noexcept
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Bytes taken by the character at pos: 2 for a lead byte followed by a
// valid second byte, otherwise 1 (a stray lead byte stands alone).
constexpr qsizetype widthAt(QByteArrayView text, qsizetype pos) noexcept
{
    if (pos + 1 < text.size() && isLeadByte(uchar(text[pos])) && isTrailByte(uchar(text[pos + 1])))
        return 2;
    return 1;
}

} // namespace Cp932Char

} // namespace Quillory
