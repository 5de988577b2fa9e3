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
};
Read fromFile(QByteArrayView bytes);

// nullopt when the text holds a character that code page 932 cannot
// hold (input refuses those, so this should not happen).
std::optional<QByteArray> toFile(QStringView editorText);

} // namespace EntryText

} // namespace Quillory
