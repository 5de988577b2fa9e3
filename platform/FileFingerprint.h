#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Quillory {

// What a file was at one moment: its size, its modification time and a
// hash of its bytes. Two fingerprints are the same file content only when
// the hashes agree; times and sizes alone say nothing, since sync tools set
// old times and rewrite files with the same bytes.
class FileFingerprint final
{
public:
    qint64 size = 0;
    qint64 modifiedNs = 0; // nanoseconds since the epoch
    QByteArray sha256; // raw, 32 bytes

    // Nothing when the path holds no regular file or it cannot be read
    // whole. Special files are never opened: reading a pipe would wait.
    static std::optional<FileFingerprint> of(const QString &path);
    static FileFingerprint ofBytes(QByteArrayView bytes, qint64 modifiedNs = 0);

    bool sameContent(const FileFingerprint &other) const { return size == other.size && sha256 == other.sha256; }
    friend bool operator==(const FileFingerprint &, const FileFingerprint &) = default;
};

} // namespace Quillory
