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
        return read;
    }
    // CR and LF are the same bytes in UTF-8 and never inside a character.
    read.text = EntryEncoding::decodeUtf8(TextLines::toCrLf(bytes));
    read.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return read;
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
