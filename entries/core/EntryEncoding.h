#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>

namespace Quillory {

// Which encoding an entry file's bytes are in. The journal's own is code
// page 932; other editors on Linux save UTF-8. The test (README.md, "Which
// entry files are UTF-8", tells people the same; keep the two alike):
//
//  1. A file that starts with the UTF-8 byte order mark and is valid UTF-8
//     after it is UTF-8.
//  2. A file that is not valid UTF-8 (strictly: no overlong forms, no
//     surrogates, nothing past U+10FFFF), or holds a NUL, is code page 932.
//     Nearly every code page 932 text with a kana or a kanji stops here: its
//     lead bytes 0x81-0x9F are UTF-8 continuation bytes.
//  3. Pure ASCII is code page 932: both readings are the same text, and
//     there is nothing to tell the person.
//  4. Valid UTF-8 whose code page 932 reading is not clean (a byte that no
//     code page 932 character explains) is UTF-8.
//  5. Otherwise both readings are text, and the one with fewer odd
//     characters wins, code page 932 on a tie. Odd: control, format,
//     private-use and unassigned characters, and kanji beyond JIS level 1
//     (code page 932 codes from 0x9873 on, or none at all). UTF-8 Japanese
//     read as code page 932 turns into such kanji (縺, 繧, 譁 ...) between
//     half-width katakana; ordinary text has few of them.
//
// What is never mistaken: ordinary code page 932 text (step 2), short code
// page 932 texts that happen to be valid UTF-8 (two half-width katakana
// such as ﾃｽ read as one Latin letter ý: a tie, so code page 932), pure
// ASCII (step 3). What stays code page 932 although it was UTF-8: a file
// whose only non-ASCII characters are accented Latin letters (café reads as
// cafﾃｩ just as sensibly); its bytes still survive a save unchanged.
namespace EntryEncoding {
Q_NAMESPACE

enum Kind { Cp932, Utf8 };
Q_ENUM_NS(Kind)

Kind of(QByteArrayView bytes);

// Step 5 looks at no more than this many characters of each reading.
inline constexpr qsizetype SampleChars = 64 * 1024;

// EF BB BF at the start.
bool hasByteOrderMark(QByteArrayView bytes);
// The text of valid UTF-8 bytes (after a byte order mark, if any).
QString decodeUtf8(QByteArrayView bytes);
// The text in the encoding of() finds, line breaks as they are: what a
// glimpse of an entry shows (its hint, its search snippet).
QString decode(QByteArrayView bytes);

} // namespace EntryEncoding

} // namespace Quillory
