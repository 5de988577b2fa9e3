#pragma once

#include "platform/Cp932Char.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace Quillory {

// Code page 932 (Windows Shift_JIS), the encoding of every text the journal
// keeps. This is the only place that converts between its bytes and Unicode.
//
// Decoding is lossless: a byte that is not part of a code page 932 character
// that converts back to the same bytes (a stray lead byte, an unassigned
// code, one of the duplicate NEC/IBM codes, NUL) becomes a private-use
// character U+F700 + byte, which encoding turns back into that byte. So a
// file that is not clean text survives a load and a save unchanged.
namespace Cp932 {

inline constexpr char16_t EscapeBase = 0xF700;

QString decode(QByteArrayView bytes);

// nullopt when the text holds a character that code page 932 cannot
// hold (see unencodable()). Escapes become their bytes again; the JIS
// variants that input methods on Linux produce (WAVE DASH and friends)
// become their code page 932 counterparts.
std::optional<QByteArray> encode(QStringView text);

// The distinct characters of text that code page 932 cannot hold, in
// order of first appearance; empty when the whole text can be encoded.
QString unencodable(QStringView text);

// The code page 932 character that encode() stores for c: for the JIS
// variants that input methods on Linux produce (U+301C WAVE DASH and the
// others), their counterpart; c itself for every other character.
char16_t counterpart(char16_t c);

// True when every byte belongs to a real character (no escape needed).
bool isClean(QByteArrayView bytes);

inline bool isEscape(char16_t c)
{
    return c >= EscapeBase && c <= EscapeBase + 0xFF;
}

// A byte that starts a two-byte character.
inline bool isLeadByte(char byte)
{
    return Cp932Char::isLeadByte(static_cast<uchar>(byte));
}

// Position of the first occurrence of needle at or after from that starts
// on a character boundary as decode() draws them (never on the second
// byte of a two-byte character; the byte after a stray lead byte starts
// a character of its own), or -1.
qsizetype indexOf(QByteArrayView text, QByteArrayView needle, qsizetype from = 0);

} // namespace Cp932

} // namespace Quillory
