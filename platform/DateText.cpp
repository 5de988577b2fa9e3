/*
 * Turns dates into text and back, byte by byte and without any locale. Formatting walks the
 * pattern in runs of one repeated byte, stepping over two-byte characters whole, and shortDate()
 * is that walk with a fixed pattern. Parsing moves one shared position through the text with small
 * lambdas, and accepts only when the position reaches the end.
 */
#include "platform/DateText.h"

#include "platform/Cp932Char.h"

namespace Quillory {

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

void appendNumber(QByteArray &out, int value, int width)
{
    // The sign stands outside the padded width: -5 at width 4 gives "-0005". A number longer than
    // the width is kept whole.
    if (value < 0) {
        out.append('-');
        value = -value;
    }
    out.append(QByteArray::number(value).rightJustified(width, '0'));
}

} // namespace

QByteArray DateText::format(QDate date, QByteArrayView pattern)
{
    QByteArray out;
    if (!date.isValid())
        return out;
    qsizetype i = 0;
    while (i < pattern.size()) {
        // Tested before the letters, since the second byte of a two-byte character may equal y, m
        // or d and would otherwise be replaced by a number.
        const qsizetype width = Cp932Char::widthAt(pattern, i);
        if (width == 2) {
            out.append(pattern.sliced(i, 2));
            i += 2;
            continue;
        }
        const char c = pattern[i];
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        switch (lowerAscii(c)) {
        case 'y':
            // The second remainder keeps years before 1 in 0 to 99: -1 gives -1 + 100 = 99, while
            // 2000 gives 0, written "00".
            if (run <= 2)
                appendNumber(out, ((date.year() % 100) + 100) % 100, 2);
            else
                appendNumber(out, date.year(), 4);
            break;
        case 'm':
            appendNumber(out, date.month(), run == 1 ? 1 : 2);
            break;
        case 'd':
            appendNumber(out, date.day(), run == 1 ? 1 : 2);
            break;
        default:
            out.append(pattern.sliced(i, run));
            break;
        }
        i += run;
    }
    return out;
}

QByteArray DateText::shortDate(QDate date)
{
    return format(date, "yyyy/MM/dd");
}

std::optional<QDate> DateText::parseShortDate(QByteArrayView text)
{
    qsizetype pos = 0;
    const auto skipSpaces = [&] {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
    };
    const auto takeChar = [&](char c) {
        skipSpaces();
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    };
    // Leading zeros may run on; any value past 9999 is out of range anyway,
    // so stop counting there rather than overflow.
    const auto takeNumber = [&](int &value) {
        skipSpaces();
        const qsizetype start = pos;
        value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // The last value let through, 99999, grows to at most 999999, which fits an int; later
            // digits are still consumed so that the position ends after the number.
            if (value <= 99999)
                value = value * 10 + (text[pos] - '0');
            ++pos;
        }
        return pos > start;
    };

    int year = 0;
    int month = 0;
    int day = 0;
    if (!(takeNumber(year) && takeChar('/') && takeNumber(month) && takeChar('/') && takeNumber(day)))
        return std::nullopt;
    // The result is ignored because this separator is optional: "2000/11/20 / " passes,
    // "2000/11/20//" stops at the second slash and is refused.
    takeChar('/');
    skipSpaces();
    if (pos != text.size())
        return std::nullopt;
    if (year < 1 || year > 9999)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace Quillory
