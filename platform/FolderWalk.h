#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace Quillory {

// One folder of the journal opened for a walk, by the one rule every walker
// keeps (the search's listing, the backup's scan): names are bytes as the
// file system gives them; a symbolic link, to a file or a folder, inside
// the journal or not, is never followed nor opened (what it points to
// inside the journal is met under its own name anyway); a folder whose
// name starts with a dot belongs to another program (settings, ".ssh",
// a sync tool's old versions) and is never walked; a fifo, a socket or a
// device is never opened, as opening it could wait forever or read what
// no journal holds. A walker decides what to make of each kind; only this
// class looks at the disk to tell them.
class FolderWalk final
{
public:
    enum class Kind {
        File, // a regular file
        Folder,
        DotFolder, // a folder whose name starts with a dot: not walked
        Link, // a symbolic link, whatever it points to
        Special, // a fifo, a socket or a device
    };
    struct Entry
    {
        QByteArray name;
        Kind kind = Kind::File;
    };

    // The journal folder itself, as the person named it (an absolute path
    // in the system's bytes).
    explicit FolderWalk(const QByteArray &path);
    // A folder below an open one, by its name there; never through a link.
    FolderWalk(const FolderWalk &parent, const QByteArray &name);
    ~FolderWalk();
    FolderWalk(const FolderWalk &) = delete;
    FolderWalk &operator=(const FolderWalk &) = delete;

    // False when the folder could not be opened or read; error() says why.
    bool isOpen() const { return m_fd >= 0; }
    int error() const { return m_error; }
    int fd() const { return m_fd; }
    // Everything the folder holds but "." and "..", in the order the file
    // system gives it.
    const std::vector<Entry> &entries() const { return m_entries; }

    // A name as text for the person and for matching: UTF-8 when it is
    // valid UTF-8, otherwise code page 932 bytes (what names copied from
    // the original system are).
    static QString textOf(QByteArrayView name);
    static bool isUtf8(QByteArrayView name);

    // Opens a regular file below `folder` (a descriptor, or AT_FDCWD) by
    // its relative path in bytes to read: no link is followed on the way
    // and none at the end, and anything but a regular file is refused
    // (ELOOP for a link, EINVAL for a special file). -1 with errno set
    // on failure.
    static int openFile(int folder, const QByteArray &relativePath);

private:
    void read();

    int m_fd = -1;
    int m_error = 0;
    std::vector<Entry> m_entries;
};

} // namespace Quillory
