#include "platform/FolderWalk.h"

#include "platform/Cp932.h"

#include <QStringDecoder>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Quillory {

namespace {

FolderWalk::Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FolderWalk::Kind::File;
    if (S_ISDIR(mode))
        return FolderWalk::Kind::Folder;
    if (S_ISLNK(mode))
        return FolderWalk::Kind::Link;
    return FolderWalk::Kind::Special;
}

int openRetrying(int at, const char *name, int flags)
{
    int fd = -1;
    do {
        fd = ::openat(at, name, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

FolderWalk::FolderWalk(const QByteArray &path)
{
    m_fd = openRetrying(AT_FDCWD, path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    read();
}

FolderWalk::FolderWalk(const FolderWalk &parent, const QByteArray &name)
{
    if (parent.isOpen())
        m_fd = openRetrying(parent.m_fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    else
        errno = EBADF;
    read();
}

FolderWalk::~FolderWalk()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FolderWalk::read()
{
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    // The listing reads from a descriptor of its own, so that fd() stays
    // open for the names' look-ups after it.
    const int listing = ::dup(m_fd);
    DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        m_error = errno;
        if (listing >= 0)
            ::close(listing);
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    errno = 0;
    while (const dirent *e = ::readdir(dir)) {
        const char *name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        Entry entry{QByteArray(name), Kind::File};
        switch (e->d_type) {
        case DT_REG:
            entry.kind = Kind::File;
            break;
        case DT_DIR:
            entry.kind = Kind::Folder;
            break;
        case DT_LNK:
            entry.kind = Kind::Link;
            break;
        case DT_UNKNOWN: {
            // Some file systems do not say: asked, never through a link.
            struct stat st;
            if (::fstatat(m_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone meanwhile
            entry.kind = kindOf(st.st_mode);
            break;
        }
        default:
            entry.kind = Kind::Special;
            break;
        }
        if (entry.kind == Kind::Folder && name[0] == '.')
            entry.kind = Kind::DotFolder;
        m_entries.push_back(std::move(entry));
        errno = 0;
    }
    const int failure = errno;
    ::closedir(dir);
    if (failure != 0) {
        // A folder read in part is not walked as if it were whole.
        m_error = failure;
        m_entries.clear();
        ::close(m_fd);
        m_fd = -1;
    }
}

bool FolderWalk::isUtf8(QByteArrayView name)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(name);
    return !decoder.hasError();
}

QString FolderWalk::textOf(QByteArrayView name)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(name);
    return decoder.hasError() ? Cp932::decode(name) : text;
}

int FolderWalk::openFile(int folder, const QByteArray &relativePath)
{
    // O_NONBLOCK: a fifo that took a file's place meanwhile opens at once
    // instead of waiting for a writer, and is refused below.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    open_how how{};
    how.flags = quint64(flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd = -1;
    do {
        fd = int(::syscall(SYS_openat2, folder, relativePath.constData(), &how, sizeof how));
    } while (fd < 0 && errno == EINTR);
    // Older kernels lack openat2: the last name is still never a link.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM))
        fd = openRetrying(folder, relativePath.constData(), flags);
    if (fd < 0)
        return -1;
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        const int e = known ? EINVAL : errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

} // namespace Quillory
