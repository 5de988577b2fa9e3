/*
 * Owns one file descriptor and reads from it at given offsets. Both ways of opening end in take(),
 * which keeps the descriptor together with the size, time and mode that fstat reports at that
 * moment. Reads use pread and change no member, so they can overlap, but open() and close()
 * replace the descriptor and must not run beside them.
 */
#include "archive/ReadOnlyFile.h"

#include "platform/FolderWalk.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quillory {

ReadOnlyFile::~ReadOnlyFile()
{
    close();
}

bool ReadOnlyFile::open(const QString &path)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return take(fd);
}

bool ReadOnlyFile::open(const ReadOnlyFile &folder, const QByteArray &relativePath)
{
    close();
    // With `folder` closed, the path is taken from the process's current directory.
    return take(FolderWalk::openFile(folder.isOpen() ? folder.m_fd : AT_FDCWD, relativePath));
}

// Owns `fd` from here on: it is either kept or closed before returning. For a negative one, errno
// still tells why the open failed.
bool ReadOnlyFile::take(int fd)
{
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    m_fd = fd;
    m_size = qint64(st.st_size);
    // Times before 1970 become 0, and those past the 32-bit range its largest value, instead of
    // wrapping round.
    m_mtime = quint32(std::clamp<qint64>(qint64(st.st_mtim.tv_sec), 0, 0xFFFFFFFFll));
    m_permissions = quint16(st.st_mode & 07777);
    m_regular = S_ISREG(st.st_mode);
    return true;
}

void ReadOnlyFile::close()
{
    if (m_fd >= 0) {
        const int e = errno; // a close never hides why something failed
        ::close(m_fd);
        errno = e;
        m_fd = -1;
    }
}

qint64 ReadOnlyFile::sizeNow() const
{
    struct stat st;
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : -1;
}

qint64 ReadOnlyFile::readAt(qint64 offset, char *into, qint64 size) const
{
    // pread may give less than asked, so this goes on until the request is filled or a read of 0
    // bytes marks the end.
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, into + done, std::size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool ReadOnlyFile::readExactly(qint64 offset, char *into, qint64 size) const
{
    const qint64 got = readAt(offset, into, size);
    if (got >= 0 && got < size)
        errno = 0; // no failure of the system's: the file is shorter
    return got == size;
}

qint64 ReadOnlyFile::readAtMost(qint64 offset, char *into, qint64 size) const
{
    ssize_t n = 0;
    do {
        n = ::pread(m_fd, into, std::size_t(size), off_t(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return -1;
    // A short read of a file that had more when it was opened: read on
    // until its end, to be sure.
    if (n > 0 && n < size && offset + n < m_size) {
        const qint64 more = readAt(offset + n, into + n, size - n);
        return more < 0 ? -1 : n + more;
    }
    return n;
}

} // namespace Quillory
