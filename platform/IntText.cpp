#include "platform/IntText.h"

#include "platform/AppError.h"

#include <QString>

namespace Quillory {

namespace {

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// One parser for both kinds of text: at(i) gives the i-th character as
// UTF-16 (bytes are widened as they are, so no byte above 0x7F is a digit).
template<typename At>
std::optional<qint32> parseText(qsizetype size, At at)
{
    qsizetype i = 0;
    while (i < size && at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < size && (at(i) == u'+' || at(i) == u'-')) {
        negative = at(i) == u'-';
        ++i;
    }
    bool hex = false;
    if (i < size && (at(i) == u'$' || at(i) == u'x' || at(i) == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < size && at(i) == u'0' && (at(i + 1) == u'x' || at(i + 1) == u'X')) {
        hex = true;
        i += 2;
    }
    if (i == size)
        return std::nullopt; // no digits at all: "", "-", "$", "0x"

    // 64 bits leave room to notice overflow one digit late.
    quint64 value = 0;
    const quint64 limit = hex ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
    for (; i < size; ++i) {
        const int digit = hex ? hexDigit(at(i)) : (at(i) >= u'0' && at(i) <= u'9' ? at(i) - u'0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + quint64(digit);
        if (value > limit)
            return std::nullopt;
    }
    // Unsigned arithmetic gives the two's-complement pattern without
    // overflow: -$FFFFFFFF is 1, -2147483648 stays representable.
    quint32 bits = quint32(value);
    if (negative)
        bits = 0u - bits;
    return qint32(bits);
}

} // namespace

std::optional<qint32> IntText::parse(QStringView text)
{
    return parseText(text.size(), [text](qsizetype i) { return char16_t(text[i].unicode()); });
}

std::optional<qint32> IntText::parse(QByteArrayView text)
{
    return parseText(text.size(), [text](qsizetype i) { return char16_t(uchar(text[i])); });
}

qint32 IntText::toInt(QStringView text)
{
    if (const auto value = parse(text))
        return *value;
    throw AppError(QStringLiteral("'%1' は整数ではありません").arg(text));
}

QByteArray IntText::format(qint32 value)
{
    return QByteArray::number(value);
}

qint32 IntText::readSetting(QByteArrayView text, qint32 fallback)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        QByteArray dollar = QByteArrayLiteral("$");
        dollar.append(text.sliced(2));
        return parse(QByteArrayView(dollar)).value_or(fallback);
    }
    return parse(text).value_or(fallback);
}

} // namespace Quillory
