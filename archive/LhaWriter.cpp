#include "LhaWriter.h"

#include "Crc16.h"
#include "LhaHeader.h"

#include <QIODevice>

namespace {

constexpr quint16 RegularFile = 0100000;
constexpr quint16 Directory = 0040000;

} // namespace

LhaWriter::LhaWriter(QIODevice *device, Lh5Encoder::Settings settings)
    : m_device(device)
    , m_encoder(settings)
{
}

bool LhaWriter::writeBytes(QByteArrayView bytes)
{
    if (m_device->write(bytes.data(), bytes.size()) != bytes.size()) {
        m_error = m_device->errorString();
        return false;
    }
    return true;
}

bool LhaWriter::addFile(const QByteArray &path, QByteArrayView data, const FileAttributes &attributes,
                        Method method, const Lh5Encoder::Progress &progress)
{
    if (data.size() > qsizetype(0xFFFFFFFFu)) {
        m_error = QStringLiteral("file larger than 4 GiB");
        return false;
    }
    LhaMember member;
    member.path = path;
    member.mtime = attributes.mtime;
    member.codePage = attributes.codePage;
    member.unixMode = quint16(RegularFile | (attributes.permissions & 07777));
    member.originalSize = quint32(data.size());
    member.dataCrc = Crc16::of(data);
    if (!LhaHeader::fits(path)) {
        m_error = QStringLiteral("path does not fit in an LHA header");
        return false;
    }

    QByteArray packed;
    bool usePacked = false;
    if (!data.isEmpty()) {
        Lh5Encoder::Result result = m_encoder.encode(data, progress);
        if (result.outcome == Lh5Encoder::Outcome::Cancelled) {
            m_cancelled = true;
            m_error = QStringLiteral("cancelled");
            return false;
        }
        if (result.outcome == Lh5Encoder::Outcome::Packed
            && (method == Method::Packed || result.packed.size() < data.size())) {
            packed = std::move(result.packed);
            usePacked = true;
        }
    }
    member.method = usePacked ? QByteArrayLiteral("-lh5-") : QByteArrayLiteral("-lh0-");
    member.packedSize = quint32(usePacked ? packed.size() : data.size());

    const QByteArray header = LhaHeader::level2(member);
    Q_ASSERT(!header.isEmpty());
    return writeBytes(header) && writeBytes(usePacked ? QByteArrayView(packed) : data);
}

bool LhaWriter::addDirectory(const QByteArray &path, const FileAttributes &attributes)
{
    LhaMember member;
    member.method = QByteArrayLiteral("-lhd-");
    member.path = path;
    member.isDirectory = true;
    member.mtime = attributes.mtime;
    member.codePage = attributes.codePage;
    member.unixMode = quint16(Directory | (attributes.permissions & 07777));
    const QByteArray header = LhaHeader::level2(member);
    if (header.isEmpty()) {
        m_error = QStringLiteral("path does not fit in an LHA header");
        return false;
    }
    return writeBytes(header);
}

bool LhaWriter::copyMember(QByteArrayView member)
{
    return writeBytes(member);
}

bool LhaWriter::finish()
{
    return writeBytes(QByteArrayView("\0", 1));
}
