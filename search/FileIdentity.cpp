/*
 * A path, a name in an open folder and a descriptor each lead to one stat result, which becomes an
 * identity only for a regular file.
 */
#include "search/FileIdentity.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace Quillory {

namespace {

std::optional<FileIdentity> fromStat(const struct stat &st)
{
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    FileIdentity id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    // Widened before multiplying; 2 s and 5 ns give 2000000005.
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

} // namespace

std::optional<FileIdentity> FileIdentity::of(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return fromStat(st);
}

std::optional<FileIdentity> FileIdentity::at(int folder, const char *name)
{
    struct stat st;
    // The flag makes a link describe itself, so fromStat turns it away.
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return fromStat(st);
}

std::optional<FileIdentity> FileIdentity::ofOpen(int file)
{
    struct stat st;
    // Asks the open file itself, whatever its path holds by now.
    if (::fstat(file, &st) != 0)
        return std::nullopt;
    return fromStat(st);
}

} // namespace Quillory
