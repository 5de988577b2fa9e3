/*
 * Decides whether an entry file's bytes are UTF-8 or code page 932 and decodes them accordingly.
 * of() first goes by signs that settle the matter alone, and only bytes valid as both are judged
 * by which reading gives fewer unlikely characters. The functions keep no state, and a tie goes to
 * code page 932.
 */
#include "entries/core/EntryEncoding.h"

#include "platform/Cp932.h"

#include <QList>
#include <QStringDecoder>

#include <algorithm>

#include <optional>

namespace Quillory {

namespace {

constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    // Qt would skip a byte order mark; here it must come back as a
    // character, so that only bytes that round-trip count as UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

bool isOdd(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return true;
    default:
        break;
    }
    if (QChar::script(c) != QChar::Script_Han)
        return false;
    const char32_t one[] = {c};
    const std::optional<QByteArray> code = Cp932::encode(QString::fromUcs4(one, 1));
    if (!code || code->size() != 2)
        return true;
    // Lead byte high, trail byte low: 腕, bytes 98 72, gives 0x9872 and passes, while 弌, bytes 98
    // 9F, gives 0x989F and is odd.
    const int value = (uchar(code->at(0)) << 8) | uchar(code->at(1));
    // JIS level 1 ends at 0x9872 (腕); the marks 々, 〆 and 〇 come before it.
    return value >= 0x9873;
}

qsizetype oddCharacters(const QString &text)
{
    qsizetype odd = 0;
    const QList<uint> points = QStringView(text).left(EntryEncoding::SampleChars).toUcs4();
    for (uint c : points) {
        if (c >= 0x80 && isOdd(c))
            ++odd;
    }
    return odd;
}

} // namespace

bool EntryEncoding::hasByteOrderMark(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView(ByteOrderMark, 3));
}

QString EntryEncoding::decode(QByteArrayView bytes)
{
    return of(bytes) == Utf8 ? decodeUtf8(bytes) : Cp932::decode(bytes);
}

QString EntryEncoding::decodeUtf8(QByteArrayView bytes)
{
    if (hasByteOrderMark(bytes))
        bytes = bytes.sliced(3);
    return strictUtf8(bytes).value_or(QString());
}

EntryEncoding::Kind EntryEncoding::of(QByteArrayView bytes)
{
    const bool mark = hasByteOrderMark(bytes);
    const QByteArrayView body = mark ? bytes.sliced(3) : bytes;
    if (body.contains('\0'))
        return Cp932;
    const std::optional<QString> utf8 = strictUtf8(body);
    if (!utf8)
        return Cp932;
    // Checked before the ASCII test, so a marked file counts as UTF-8 even when the rest is plain
    // ASCII.
    if (mark)
        return Utf8;
    if (std::all_of(body.begin(), body.end(), [](char b) { return uchar(b) < 0x80; }))
        return Cp932;
    if (!Cp932::isClean(body))
        return Utf8;
    // あい in UTF-8 is E3 81 82 E3 81 84, which code page 932 reads as 縺ゅ＞. Of these 縺, 0xE381, is
    // odd, so 0 < 1 gives Utf8.
    return oddCharacters(*utf8) < oddCharacters(Cp932::decode(body)) ? Utf8 : Cp932;
}

} // namespace Quillory
