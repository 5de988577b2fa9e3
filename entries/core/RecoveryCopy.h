#pragma once

#include "platform/FileFingerprint.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace Quillory {

// A copy of an entry window's unsaved text, kept outside the journal folder
// until the text is saved or the person lets it go. It holds the text
// exactly as the editor does (UTF-16, so that the escapes of bytes that are
// no code page 932 text come back as they were), what names the entry, and
// the fingerprint of its file as it was when editing began, so that a
// restore can tell whether the file changed meanwhile.
class RecoveryCopy final
{
public:
    QString journal; // the journal folder, absolute
    QByteArray title; // the entry title, code page 932
    QString fileName; // the file the text was read from or is named after, relative to the journal
    std::optional<FileFingerprint> base; // the file when editing began; nothing when there was none
    QDateTime written; // when the copy was made, UTC
    QString text; // the editor's text

    QByteArray toBytes() const;
    // Nothing when the bytes are no whole copy of this version: a damaged
    // copy is never taken for text.
    static std::optional<RecoveryCopy> fromBytes(QByteArrayView bytes);
};

} // namespace Quillory
