#pragma once

#include <QByteArrayView>
#include <QString>

// Every file the journal keeps is replaced in one step: the new bytes go to
// a temporary file beside the old one, which is renamed over it only once
// they are all on disk. A crash or a full disk leaves the old file whole.
class AtomicFile final
{
public:
    AtomicFile() = delete;

    // Returns false when the file could not be replaced; *error then says
    // why (for the developer, not the user: callers word their own message).
    static bool write(const QString &path, QByteArrayView bytes, QString *error = nullptr);

    // A file whose owner may not write it is treated as read-only even for
    // root, as a read-only attribute is on the system the journal files come
    // from. Replacing it by rename would otherwise quietly ignore the mark.
    static bool isMarkedReadOnly(const QString &path);
};
