#include "EntryText.h"

#include "Cp932.h"
#include "TextLines.h"

QString EntryText::toEditor(QByteArrayView bytes)
{
    QString text = Cp932::decode(TextLines::toCrLf(bytes));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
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
