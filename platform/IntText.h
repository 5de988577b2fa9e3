#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <optional>

namespace Quillory {

// Integers as text, the way the journal's settings and its font size field
// have always read them:
//   - leading spaces only (a tab is an error), nothing may follow;
//   - one optional sign, directly before the digits or the hex prefix;
//   - decimal digits whose value fits a signed 32-bit integer, or
//   - `$`, `x`, `X`, `0x` or `0X` and hex digits whose value fits in 32 bits,
//     taken as a signed 32-bit pattern (`$FFFFFFFF` is -1, `-$FFFFFFFF` is 1).
// Only ASCII digits count, whatever the text's script.
namespace IntText {

std::optional<qint32> parse(QStringView text);
std::optional<qint32> parse(QByteArrayView text);

// parse(), but a text that is no integer raises AppError with the
// conversion message "'<text>' は整数ではありません".
qint32 toInt(QStringView text);

// Decimal, with a minus sign when negative: what the settings file gets.
QByteArray format(qint32 value);

// An integer value read from the settings file: a text of more than two
// characters that starts with 0x/0X is hex, everything else goes through
// parse(); no valid integer (the empty text included) gives fallback.
qint32 readSetting(QByteArrayView text, qint32 fallback);

} // namespace IntText

} // namespace Quillory
