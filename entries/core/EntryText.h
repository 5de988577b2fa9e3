#pragma once

#include "entries/core/EntryEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Quillory {

// An entry file's bytes and the editor's text. On disk: code page 932 with
// CR LF breaks and nothing added after the last line. In the editor: one
// paragraph per line. Bytes that are no text survive the trip as escapes.
namespace EntryText {

// Lone CRs and LFs become line breaks like CR LF.
QString toEditor(QByteArrayView bytes);

// The same for a file in either encoding EntryEncoding tells apart: a
// UTF-8 file (another editor's) is read as UTF-8, without its byte
// order mark. Saving always writes code page 932 (toFile).
struct Read
{
    QString text;
    EntryEncoding::Kind encoding = EntryEncoding::Cp932;
    // The bytes do not look like text (see looksLikeText).
    bool binary = false;
};
Read fromFile(QByteArrayView bytes);

// Whether an entry file's bytes, read as text, look like text at all and
// not like a picture or other data under an entry's name. They do not
// when they hold a NUL byte anywhere, or when more than one character in
// ten of the text (of its first BinarySampleChars) is odd: a control
// character (C0, DEL or C1) other than tab, line break, form feed and the end-of-file mark
// 0x1A old editors left, or a byte code page 932 cannot read. Ordinary
// text holds next to none of these; random data read as code page 932
// turns about one character in five into them. An empty file is text.
bool looksLikeText(QByteArrayView bytes, QStringView text);

inline constexpr qsizetype BinarySampleChars = 64 * 1024;

// nullopt when the text holds a character that code page 932 cannot
// hold (input refuses those, so this should not happen).
std::optional<QByteArray> toFile(QStringView editorText);

} // namespace EntryText

} // namespace Quillory
