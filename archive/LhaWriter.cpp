/*
 * Builds an LHA archive on a device front to back, without seeking: each add or copy call appends
 * one member, and finish() appends the zero byte at which readers stop, so it has to come last.
 * File data are encoded first; assemble() then picks the packed or stored form and puts the header
 * in front, since the header must state the final packed size. All output goes through
 * writeBytes(), which keeps the device's error text when a write falls short.
 */
#include "archive/LhaWriter.h"

#include "archive/Crc16.h"
#include "archive/LhaHeader.h"

#include <QIODevice>

namespace Quillory {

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

LhaMember LhaWriter::fileMember(const QByteArray &path, quint32 size, quint16 dataCrc, const FileAttributes &attributes)
{
    LhaMember member;
    member.path = path;
    member.mtime = attributes.mtime;
    member.codePage = attributes.codePage;
    // The mask keeps the permissions out of the type bits: 0644 gives 0100644.
    member.unixMode = quint16(RegularFile | (attributes.permissions & 07777));
    member.originalSize = size;
    member.packedSize = size;
    member.dataCrc = dataCrc;
    return member;
}

QByteArray LhaWriter::assemble(const QByteArray &path, QByteArrayView data, const FileAttributes &attributes,
                               const Lh5Encoder::Result &packed, Method method)
{
    LhaMember member = fileMember(path, quint32(data.size()), Crc16::of(data), attributes);
    // A tie goes to stored: under Best, 100 bytes that pack to 100 stay -lh0-, while 99 makes them
    // -lh5-. Empty data are stored even under Packed.
    const bool usePacked = !data.isEmpty() && packed.outcome == Lh5Encoder::Outcome::Packed
                           && (method == Method::Packed || packed.packed.size() < data.size());
    if (usePacked) {
        member.method = QByteArrayLiteral("-lh5-");
        member.packedSize = quint32(packed.packed.size());
    }
    const QByteArray header = LhaHeader::level2(member);
    if (header.isEmpty())
        return {};
    const QByteArrayView body = usePacked ? QByteArrayView(packed.packed) : data;
    QByteArray bytes;
    bytes.reserve(header.size() + body.size());
    bytes.append(header);
    bytes.append(body);
    return bytes;
}

bool LhaWriter::addFile(const QByteArray &path, QByteArrayView data, const FileAttributes &attributes, Method method,
                        const Lh5Encoder::Progress &progress)
{
    if (data.size() > qsizetype(0xFFFFFFFFu)) {
        m_error = QStringLiteral("file larger than 4 GiB");
        return false;
    }
    // Checked before the encoder runs, and because assemble() answers such a path with an empty
    // array, which writeBytes() would count as a successful write of 0 bytes.
    if (!LhaHeader::fits(path)) {
        m_error = QStringLiteral("path does not fit in an LHA header");
        return false;
    }
    Lh5Encoder::Result packed;
    packed.outcome = Lh5Encoder::Outcome::Unsuitable;
    if (!data.isEmpty()) {
        packed = m_encoder.encode(data, progress);
        if (packed.outcome == Lh5Encoder::Outcome::Cancelled) {
            m_cancelled = true;
            m_error = QStringLiteral("cancelled");
            return false;
        }
    }
    return writeBytes(assemble(path, data, attributes, packed, method));
}

bool LhaWriter::addDirectory(const QByteArray &path, const FileAttributes &attributes)
{
    LhaMember member;
    member.method = QByteArrayLiteral("-lhd-");
    // With isDirectory set, level2() puts the whole path in the folder field and leaves the name
    // empty.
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
    // The length is given because a view made from the literal alone would end before the zero
    // byte.
    return writeBytes(QByteArrayView("\0", 1));
}

} // namespace Quillory
