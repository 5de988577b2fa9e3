#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace Quillory {

// Which file a path held, and in what state: its device and inode, its size,
// and its modification and change times in nanoseconds. Two identities are
// the same file unchanged only when every field is equal. "Newer" means
// nothing here: sync tools and archives set old times, and a file replaced by
// rename gets a new inode and change time whatever its modification time.
class FileIdentity final
{
public:
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;

    // Nothing when the path holds no regular file (a link counts as what it
    // points to).
    static std::optional<FileIdentity> of(const QString &path);
    // The same for the name in an open folder (a descriptor from open());
    // a link there is no regular file.
    static std::optional<FileIdentity> at(int folder, const char *name);
    // The same for an open file.
    static std::optional<FileIdentity> ofOpen(int file);
};

} // namespace Quillory
