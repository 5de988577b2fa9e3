#pragma once

#include "archive/Lh5Encoder.h"
#include "archive/LhaMember.h"

#include <QByteArrayView>
#include <QString>

class QIODevice;

namespace Quillory {

// Writes an LHA archive member by member to a device: level-2 headers,
// data packed with -lh5- or stored with -lh0- where packing does not pay.
// Members of an older archive can be copied in unchanged.
class LhaWriter final
{
public:
    enum class Method {
        Best, // -lh5- when it is smaller, else -lh0-
        Packed, // always -lh5- (for tests of the coder on any data)
    };

    struct FileAttributes
    {
        quint32 mtime = 0; // Unix seconds, UTC
        quint16 permissions = 0644; // Unix permission bits
        quint32 codePage = LhaMember::CodePage932;
    };

    explicit LhaWriter(QIODevice *device, Lh5Encoder::Settings settings = {});

    // `path` holds the folders and the name in the archive's encoding with
    // '/' between them. False when the path does not fit in a header,
    // when writing fails or when `progress` asked to stop.
    bool addFile(const QByteArray &path, QByteArrayView data, const FileAttributes &attributes,
                 Method method = Method::Best, const Lh5Encoder::Progress &progress = {});
    bool addDirectory(const QByteArray &path, const FileAttributes &attributes);
    // A whole member (header and data) taken from another archive.
    bool copyMember(QByteArrayView member);
    // The closing zero byte.
    bool finish();

    bool wasCancelled() const { return m_cancelled; }
    // For the developer: what went wrong, in the device's words.
    QString errorString() const { return m_error; }

    // The header fields of a file of `size` bytes, stored (-lh0-) until a
    // packed stream takes the data's place.
    static LhaMember fileMember(const QByteArray &path, quint32 size, quint16 dataCrc,
                                const FileAttributes &attributes);
    // Header and data of a file: `packed` (what the encoder made of `data`)
    // when it is smaller or `method` wants it, else the data as they are.
    // Empty when the path does not fit in a header.
    static QByteArray assemble(const QByteArray &path, QByteArrayView data, const FileAttributes &attributes,
                               const Lh5Encoder::Result &packed, Method method = Method::Best);

private:
    bool writeBytes(QByteArrayView bytes);

    QIODevice *m_device;
    Lh5Encoder m_encoder;
    QString m_error;
    bool m_cancelled = false;
};

} // namespace Quillory
