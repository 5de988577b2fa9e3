#include "platform/AtomicFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <sys/xattr.h>
#endif

namespace Quillory {

namespace {

// The error number behind a failed call of the file device. Qt keeps only
// its own words; errno still holds the system's reason right after the call.
int errorOf(const QFileDevice &device, int savedErrno)
{
    if (savedErrno != 0)
        return savedErrno;
    return device.error() == QFileDevice::ResourceError ? ENOSPC : EIO;
}

// Syncs the folder that holds the name; 0, or the system's error number.
// A file system that cannot sync a folder (it says EINVAL or ENOTSUP) keeps
// its names as it keeps them: there is nothing more to ask of it.
int syncFolderOf(const QByteArray &name)
{
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArrayLiteral(".")
                              : slash == 0 ? QByteArrayLiteral("/")
                                           : name.first(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int e = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (e == EINVAL || e == ENOTSUP)
        e = 0;
    return e;
}

bool isRoot()
{
    return ::geteuid() == 0;
}

#ifdef Q_OS_LINUX
// An attribute this system or this user may not give the new file (a file
// system without them, a security label only root may set) is left behind
// without failing the write: the bytes matter more.
bool attributeRefused(int errorNumber)
{
    return errorNumber == ENOTSUP || errorNumber == EOPNOTSUPP || errorNumber == EPERM || errorNumber == EACCES;
}
#endif

} // namespace

AtomicFile::AtomicFile(const QString &path)
    : m_path(path)
    // Through the path, not the working directory's handle: a folder
    // mounted over the working directory since (read-only, say) is the
    // folder written to.
    , m_name(QFile::encodeName(QFileInfo(path).absoluteFilePath()))
{
}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::isMarkedReadOnly(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
           && !(info.st_mode & S_IWUSR);
}

bool AtomicFile::fail(int errorNumber, const QString &why)
{
    if (!m_failed) {
        m_failed = true;
        m_errorNumber = errorNumber;
        m_errorString = why;
    }
    discard();
    return false;
}

bool AtomicFile::failFromDevice(int savedErrno)
{
    return fail(errorOf(m_file, savedErrno), m_file.errorString());
}

void AtomicFile::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}

bool AtomicFile::open()
{
    // The name itself, never what a link there points to: opening a pipe
    // would wait for a writer, and following a link would write wherever
    // it leads.
    struct stat old = {};
    bool replacing = false;
    if (::lstat(m_name.constData(), &old) == 0) {
        if (S_ISREG(old.st_mode)) {
            if (!(old.st_mode & S_IWUSR))
                return fail(EACCES, QStringLiteral("read-only"));
            replacing = true;
        } else if (!S_ISLNK(old.st_mode)) {
            return fail(EISDIR, QStringLiteral("not a regular file"));
        }
    } else if (errno != ENOENT) {
        const int e = errno;
        return fail(e, qt_error_string(e));
    }

    // O_EXCL creates the file or fails, even on a link that happens to have
    // the same name.
    m_temporary = m_name + ".XXXXXX";
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC | O_NOFOLLOW);
    if (m_fd < 0) {
        const int e = errno;
        m_temporary.clear();
        return fail(e, qt_error_string(e));
    }
    if (!(replacing ? takeOver(old) : takeFolderOwner()))
        return false;
    // After the owner: a change of owner clears some mode bits.
    if (::fchmod(m_fd, replacing ? (old.st_mode & 0777) : 0600) != 0) {
        const int e = errno;
        return fail(e, qt_error_string(e));
    }
    if (!m_file.open(m_fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return failFromDevice(0);
    return true;
}

// The old file's owner and group, as far as this user may give them, and
// its extended attributes.
bool AtomicFile::takeOver(const struct stat &old)
{
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        // Only root may give a file away; anyone may give it one of their
        // own groups, and that failing is no reason to refuse the write.
        const uid_t owner = isRoot() ? old.st_uid : uid_t(-1);
        if (::fchown(m_fd, owner, old.st_gid) != 0 && isRoot()) {
            const int e = errno;
            return fail(e, qt_error_string(e));
        }
    }
    return copyAttributes(old);
}

bool AtomicFile::takeFolderOwner()
{
    if (!isRoot())
        return true;
    struct stat folder = {};
    if (::stat(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), &folder) != 0) {
        const int e = errno;
        return fail(e, qt_error_string(e));
    }
    if ((folder.st_uid != ::geteuid() || folder.st_gid != ::getegid())
        && ::fchown(m_fd, folder.st_uid, folder.st_gid) != 0) {
        const int e = errno;
        return fail(e, qt_error_string(e));
    }
    return true;
}

bool AtomicFile::copyAttributes([[maybe_unused]] const struct stat &old)
{
#ifdef Q_OS_LINUX
    // Read from the file that was looked at, and only from it: should
    // another program have put something else at the name meanwhile, its
    // attributes are not this file's. O_NONBLOCK: a pipe put there must not
    // hold the write up.
    const int source = ::open(m_name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (source < 0)
        return true;
    struct stat now = {};
    const bool same = ::fstat(source, &now) == 0 && now.st_dev == old.st_dev && now.st_ino == old.st_ino;
    int error = 0;
    QByteArray names;
    while (same) {
        const ssize_t size = ::flistxattr(source, nullptr, 0);
        if (size < 0) {
            if (!attributeRefused(errno))
                error = errno;
            break;
        }
        names.resize(size);
        if (size == 0)
            break;
        const ssize_t got = ::flistxattr(source, names.data(), size_t(size));
        if (got >= 0) {
            names.truncate(got);
            break;
        }
        names.clear();
        if (errno != ERANGE) {
            if (!attributeRefused(errno))
                error = errno;
            break;
        }
        // One was added meanwhile: ask again.
    }
    QByteArray value;
    for (qsizetype at = 0; error == 0 && at < names.size();) {
        const char *name = names.constData() + at;
        at += qsizetype(std::strlen(name)) + 1;
        ssize_t size = ::fgetxattr(source, name, nullptr, 0);
        if (size >= 0) {
            value.resize(size);
            size = ::fgetxattr(source, name, value.data(), size_t(size));
        }
        if (size < 0) {
            if (errno != ENODATA && errno != ERANGE && !attributeRefused(errno))
                error = errno; // ENODATA, ERANGE: removed or changed meanwhile
            continue;
        }
        if (::fsetxattr(m_fd, name, value.constData(), size_t(size), 0) != 0 && !attributeRefused(errno))
            error = errno;
    }
    ::close(source);
    if (error != 0)
        return fail(error, qt_error_string(error));
#endif
    return true;
}

QIODevice *AtomicFile::device()
{
    return &m_file;
}

bool AtomicFile::resize(qint64 size)
{
    if (m_failed || m_fd < 0)
        return fail(m_errorNumber ? m_errorNumber : EBADF, QStringLiteral("not open"));
    errno = 0;
    if (!m_file.resize(size))
        return failFromDevice(errno);
    return true;
}

// Every byte on the disk, or false. A write that failed earlier has already
// told its caller; it is checked again here so that no caller can commit a
// file with a gap in it. The last buffered bytes reach the disk here, and
// here a full disk shows.
bool AtomicFile::syncToDisk()
{
    if (m_file.error() != QFileDevice::NoError)
        return failFromDevice(0);
    errno = 0;
    if (!m_file.flush())
        return failFromDevice(errno);
    if (::fsync(m_fd) != 0) {
        const int e = errno;
        return fail(e, qt_error_string(e));
    }
    return true;
}

bool AtomicFile::commit()
{
    if (m_failed || m_fd < 0)
        return fail(m_errorNumber ? m_errorNumber : EBADF, QStringLiteral("not open"));
    if (!syncToDisk())
        return false;
    m_file.close();
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0) {
        const int e = errno;
        return fail(e, qt_error_string(e));
    }
    // Looked at again: what stands at the name is what the rename replaces.
    // A link that came meanwhile goes as one found at open() does; a folder
    // or a pipe is still refused.
    struct stat now = {};
    bool link = false;
    if (::lstat(m_name.constData(), &now) == 0) {
        link = S_ISLNK(now.st_mode);
        if (!link && !S_ISREG(now.st_mode))
            return fail(EISDIR, QStringLiteral("not a regular file"));
    }
    if (::rename(m_temporary.constData(), m_name.constData()) != 0) {
        const int e = errno;
        return fail(e, qt_error_string(e));
    }
    m_temporary.clear();
    m_replacedLink = link;
    // The rename lives in the folder: until the folder reaches the disk, a
    // power cut may bring the old name back, or none at all.
    if (const int e = syncFolderOf(m_name); e != 0)
        return fail(e, qt_error_string(e));
    return true;
}

void AtomicFile::cancel()
{
    discard();
}

bool AtomicFile::move(const QString &from, const QString &to)
{
    if (!QFile::rename(from, to))
        return false;
    const QByteArray target = QFile::encodeName(QFileInfo(to).absoluteFilePath());
    const QByteArray source = QFile::encodeName(QFileInfo(from).absoluteFilePath());
    return syncFolderOf(target) == 0 && syncFolderOf(source) == 0;
}

bool AtomicFile::write(const QString &path, QByteArrayView bytes, QString *error, bool *replacedLink)
{
    return writeIf(path, bytes, {}, error, replacedLink) == Outcome::Written;
}

AtomicFile::Outcome AtomicFile::writeIf(const QString &path, QByteArrayView bytes,
                                        const std::function<bool()> &stillWanted, QString *error, bool *replacedLink)
{
    if (replacedLink)
        *replacedLink = false;
    AtomicFile file(path);
    bool written = file.open();
    if (written) {
        errno = 0;
        if (file.m_file.write(bytes.data(), bytes.size()) != bytes.size())
            file.failFromDevice(errno);
        // The slow part (the bytes reaching the disk) comes before the
        // look, so that only the rename is left between the look and the
        // replace.
        if (stillWanted && !file.m_failed && file.syncToDisk() && !stillWanted()) {
            file.cancel();
            return Outcome::Declined;
        }
        written = file.commit();
    }
    if (!written && error)
        *error = file.errorString();
    if (replacedLink)
        *replacedLink = written && file.replacedLink();
    return written ? Outcome::Written : Outcome::Failed;
}

} // namespace Quillory
