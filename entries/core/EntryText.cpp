#include "entries/core/EntryText.h"

#include "platform/Cp932.h"
#include "platform/TextLines.h"

namespace Quillory {

QString EntryText::toEditor(QByteArrayView bytes)
{
    QString text = Cp932::decode(TextLines::toCrLf(bytes));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

EntryText::Read EntryText::fromFile(QByteArrayView bytes)
{
    Read read;
    read.encoding = EntryEncoding::of(bytes);
    if (read.encoding == EntryEncoding::Cp932) {
        read.text = toEditor(bytes);
    } else {
        // CR and LF are the same bytes in UTF-8 and never inside a character.
        read.text = EntryEncoding::decodeUtf8(TextLines::toCrLf(bytes));
        read.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    read.binary = !looksLikeText(bytes, read.text);
    return read;
}

bool EntryText::looksLikeText(QByteArrayView bytes, QStringView text)
{
    if (bytes.contains('\0'))
        return false;
    // Control bytes are counted as bytes: they are never part of a longer
    // character in either encoding, and code page 932's tables map a few of
    // them (0x1A among them) to other controls or to none.
    qsizetype odd = 0;
    for (const char b : bytes.first(qMin(bytes.size(), BinarySampleChars))) {
        const auto u = uchar(b);
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != 0x1A) || u == 0x7F)
            ++odd;
    }
    const QStringView sample = text.left(BinarySampleChars);
    for (const QChar c : sample) {
        const char16_t u = c.unicode();
        const bool unread = Cp932::isEscape(u) && u - Cp932::EscapeBase >= 0x80;
        if (unread || (u >= 0x80 && u < 0xA0))
            ++odd;
    }
    return odd * 10 <= sample.size();
}

std::optional<QByteArray> EntryText::toFile(QStringView editorText)
{
    QString text = editorText.toString();
    // The editor keeps paragraphs apart with U+2029 and a soft line break
    // as U+2028; both are a line break in the file.
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return Cp932::encode(text);
}

} // namespace Quillory
