#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace Quillory {

// A file opened for reading, for several threads at once: every read names
// its offset, so no thread moves another's place. What it says of itself
// comes from the open file, not from its name, so it stays true of the
// bytes being read even when a save puts a new file in its place meanwhile.
// Failures leave errno as the system set it.
class ReadOnlyFile final
{
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool open(const QString &path);
    // A journal file by its path in bytes relative to an open folder (the
    // system walks only the part below it, not the whole path again for
    // every file), by the walk's rule (FolderWalk::openFile): never through
    // a link, never a special file.
    bool open(const ReadOnlyFile &folder, const QByteArray &relativePath);
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // Of the open file, as it was when it was opened.
    qint64 size() const { return m_size; }
    quint32 mtime() const { return m_mtime; } // Unix seconds, held to 0..2^32-1
    quint16 permissions() const { return m_permissions; } // Unix permission bits
    bool isRegular() const { return m_regular; }

    // The current size, asked again: a file that changed while it was read
    // shows here.
    qint64 sizeNow() const;

    // Up to `size` bytes from `offset`: fewer only at the end of the file;
    // -1 when reading failed.
    qint64 readAt(qint64 offset, char *into, qint64 size) const;
    // Up to `size` bytes from `offset` in as few reads as the system allows:
    // a local file gives all it has in one. Fewer than `size` bytes means
    // the end of the file (or a file that got shorter); -1 a failure.
    qint64 readAtMost(qint64 offset, char *into, qint64 size) const;
    // Exactly `size` bytes, or false; errno is 0 when the file was shorter.
    bool readExactly(qint64 offset, char *into, qint64 size) const;

private:
    bool take(int fd);

    int m_fd = -1;
    qint64 m_size = 0;
    quint32 m_mtime = 0;
    quint16 m_permissions = 0;
    bool m_regular = false;
};

} // namespace Quillory
