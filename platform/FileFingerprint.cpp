/*
 * Takes a fingerprint from a file or from bytes in memory, with the same SHA-256 hash, so the two
 * can be compared. A file that fails any step yields nothing rather than a partial result.
 */
#include "platform/FileFingerprint.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace Quillory {

std::optional<FileFingerprint> FileFingerprint::of(const QString &path)
{
    struct stat st
    {
    };
    // stat() follows symbolic links, so a link to a regular file is accepted.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return std::nullopt;
    FileFingerprint print;
    print.size = file.size();
    // 2 seconds and 5 nanoseconds become 2000000005.
    print.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    print.sha256 = hash.result();
    return print;
}

FileFingerprint FileFingerprint::ofBytes(QByteArrayView bytes, qint64 modifiedNs)
{
    FileFingerprint print;
    print.size = bytes.size();
    print.modifiedNs = modifiedNs;
    print.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return print;
}

} // namespace Quillory
