#include "LhaHeader.h"

#include "Crc16.h"

#include <QList>
#include <QtEndian>

#include <numeric>

namespace {

constexpr char PathSeparator = '/';
constexpr char StoredSeparator = char(0xFF);
constexpr int Level2Base = 24; // fixed fields before the first extension size
constexpr int MinLevel2 = Level2Base + 2;

enum Extension : quint8 {
    HeaderCrc = 0x00,
    FileName = 0x01,
    Folder = 0x02,
    CodePage = 0x46,
    UnixMode = 0x50,
};

// Appends a header field, least significant byte first.
template<typename Field>
void put(QByteArray &out, Field value)
{
    char bytes[sizeof(Field)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof bytes);
}

// Folder part ("a/b") and name of a path.
std::pair<QByteArrayView, QByteArrayView> splitPath(QByteArrayView path)
{
    const qsizetype cut = path.lastIndexOf(PathSeparator);
    if (cut < 0)
        return {QByteArrayView(), path};
    return {path.first(cut), path.sliced(cut + 1)};
}

bool isCp932Lead(uchar c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Old headers keep the folders in the name field, behind 0xFF or, from
// MS-DOS writers, a backslash (never the second byte of a two-byte
// character, which can be 0x5C).
QByteArray legacyPath(QByteArrayView stored)
{
    QByteArray path;
    path.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const uchar c = uchar(stored[i]);
        if (isCp932Lead(c) && i + 1 < stored.size()) {
            path.append(stored[i]);
            path.append(stored[++i]);
        } else if (c == 0xFF || c == '\\') {
            path.append(PathSeparator);
        } else {
            path.append(char(c));
        }
    }
    return path;
}

QByteArray joinPath(QByteArrayView folderField, QByteArrayView name)
{
    QByteArray path = folderField.toByteArray();
    path.replace(StoredSeparator, PathSeparator);
    while (path.endsWith(PathSeparator))
        path.chop(1);
    if (!path.isEmpty() && !name.isEmpty())
        path.append(PathSeparator);
    path.append(name);
    return path;
}

bool isDirectoryMethod(QByteArrayView method)
{
    return method == "-lhd-";
}

} // namespace

bool LhaHeader::fits(QByteArrayView path)
{
    if (path.isEmpty() || path.contains(StoredSeparator) || path.contains('\0'))
        return false;
    // no empty parts: "/a", "a//b", "a/"
    for (const QByteArray &part : path.toByteArray().split(PathSeparator)) {
        if (part.isEmpty())
            return false;
    }
    const auto [folder, name] = splitPath(path);
    if (name.size() + 3 > MaxExtension)
        return false;
    // the folder field ends in a 0xFF of its own
    return folder.isEmpty() || (folder.size() + 1 <= MaxFolderBytes && folder.size() + 1 + 3 <= MaxExtension);
}

QByteArray LhaHeader::level2(const LhaMember &member)
{
    if (!fits(member.path) || member.method.size() != 5)
        return {};
    QByteArrayView folder;
    QByteArrayView name;
    if (member.isDirectory) {
        folder = member.path;
    } else {
        std::tie(folder, name) = splitPath(member.path);
    }

    QList<std::pair<quint8, QByteArray>> extensions;
    // The header CRC comes first; its data may grow by one byte (below).
    extensions.append({HeaderCrc, QByteArray(2, '\0')});
    extensions.append({FileName, name.toByteArray()});
    if (!folder.isEmpty()) {
        QByteArray stored = folder.toByteArray();
        stored.replace(PathSeparator, StoredSeparator);
        stored.append(StoredSeparator); // libarchive wants the closing one
        extensions.append({Folder, stored});
    }
    if (member.codePage != 0) {
        QByteArray cp;
        put<quint32>(cp, member.codePage);
        extensions.append({CodePage, cp});
    }
    if (member.unixMode != 0) {
        QByteArray mode;
        put<quint16>(mode, member.unixMode);
        extensions.append({UnixMode, mode});
    }

    qsizetype total = MinLevel2;
    for (const auto &ext : extensions)
        total += 3 + ext.second.size();
    // A size whose low byte is 0 makes 7-Zip take the header as padded.
    if ((total & 0xFF) == 0) {
        extensions.first().second.append('\0');
        ++total;
    }
    if (total > 0xFFFF)
        return {};

    QByteArray header;
    header.reserve(total);
    put<quint16>(header, quint16(total));
    header.append(member.method);
    put<quint32>(header, member.packedSize);
    put<quint32>(header, member.originalSize);
    put<quint32>(header, member.mtime);
    header.append(char(0x20));
    header.append(char(2));
    put<quint16>(header, member.dataCrc);
    header.append('U');
    qsizetype crcAt = -1;
    for (const auto &ext : extensions) {
        put<quint16>(header, quint16(3 + ext.second.size()));
        header.append(char(ext.first));
        if (ext.first == HeaderCrc)
            crcAt = header.size();
        header.append(ext.second);
    }
    put<quint16>(header, 0);
    Q_ASSERT(header.size() == total);

    qToLittleEndian(Crc16::of(header), header.data() + crcAt);
    return header;
}

std::optional<LhaMember> LhaHeader::read(QByteArrayView archive, qint64 offset, Problem *problem)
{
    auto fail = [problem](Problem why) -> std::optional<LhaMember> {
        *problem = why;
        return std::nullopt;
    };
    *problem = Problem::None;
    const qint64 available = archive.size() - offset;
    if (available < 22)
        return fail(Problem::Truncated);
    const auto *h = reinterpret_cast<const uchar *>(archive.data() + offset);

    LhaMember member;
    member.offset = offset;
    member.level = h[20];
    member.method = QByteArray(reinterpret_cast<const char *>(h + 2), 5);
    if (member.method[0] != '-' || member.method[4] != '-')
        return fail(Problem::Malformed);
    member.originalSize = qFromLittleEndian<quint32>(h + 11);

    qint64 headerSize = 0;
    qint64 packedSize = 0;
    QByteArray legacyName;
    QByteArray name;
    QByteArray folderField;
    bool haveName = false;
    const uchar *extensions = nullptr; // the first extension size
    qint64 extensionLimit = 0; // bytes from h the chain may use

    if (member.level == 0 || member.level == 1) {
        headerSize = qint64(h[0]) + 2;
        if (headerSize < 24)
            return fail(Problem::Malformed);
        if (available < headerSize)
            return fail(Problem::Truncated);
        // a plain byte sum of the header after its first two bytes
        if (quint8(std::accumulate(h + 2, h + headerSize, 0u)) != h[1])
            return fail(Problem::BadChecksum);
        const int nameLength = h[21];
        if (22 + nameLength + 2 > headerSize)
            return fail(Problem::Malformed);
        legacyName = QByteArray(reinterpret_cast<const char *>(h + 22), nameLength);
        member.dataCrc = qFromLittleEndian<quint16>(h + 22 + nameLength);
        packedSize = qFromLittleEndian<quint32>(h + 7);
        if (member.level == 1) {
            // Name, CRC, OS id, then the first extension size closes the
            // base header; the extensions follow it and count in the
            // "packed" size.
            if (22 + nameLength + 5 > headerSize)
                return fail(Problem::Malformed);
            extensions = h + headerSize - 2;
            extensionLimit = available;
        }
    } else if (member.level == 2) {
        headerSize = qFromLittleEndian<quint16>(h);
        if (headerSize < MinLevel2)
            return fail(Problem::Malformed);
        if (available < headerSize)
            return fail(Problem::Truncated);
        member.mtime = qFromLittleEndian<quint32>(h + 15);
        member.dataCrc = qFromLittleEndian<quint16>(h + 21);
        packedSize = qFromLittleEndian<quint32>(h + 7);
        extensions = h + Level2Base;
        extensionLimit = headerSize;
    } else {
        return fail(Problem::UnsupportedLevel);
    }

    qint64 crcAt = -1;
    if (extensions) {
        qint64 at = extensions - h;
        quint32 next = qFromLittleEndian<quint16>(extensions);
        at += 2;
        qint64 chainBytes = 0;
        while (next != 0) {
            if (next < 3 || at + next > extensionLimit)
                return fail(at + next > available ? Problem::Truncated : Problem::Malformed);
            const uchar type = h[at];
            const QByteArrayView data(reinterpret_cast<const char *>(h + at + 1), next - 3);
            switch (type) {
            case HeaderCrc:
                if (data.size() >= 2)
                    crcAt = at + 1;
                break;
            case FileName:
                name = data.toByteArray();
                haveName = true;
                break;
            case Folder:
                folderField = data.toByteArray();
                break;
            case CodePage:
                if (data.size() == 4)
                    member.codePage = qFromLittleEndian<quint32>(data.data());
                break;
            case UnixMode:
                if (data.size() >= 2)
                    member.unixMode = qFromLittleEndian<quint16>(data.data());
                break;
            default:
                break;
            }
            chainBytes += next;
            at += next;
            next = qFromLittleEndian<quint16>(h + at - 2);
        }
        if (member.level == 1) {
            // the extensions sit between the base header and the data
            if (chainBytes > packedSize)
                return fail(Problem::Malformed);
            headerSize += chainBytes;
            packedSize -= chainBytes;
        }
    }

    if (member.level == 2 && crcAt >= 0) {
        QByteArray copy(reinterpret_cast<const char *>(h), headerSize);
        copy[crcAt] = 0;
        copy[crcAt + 1] = 0;
        if (Crc16::of(copy) != qFromLittleEndian<quint16>(h + crcAt))
            return fail(Problem::BadChecksum);
    }

    member.isDirectory = isDirectoryMethod(member.method);
    member.packedSize = quint32(packedSize);
    if (haveName || !folderField.isEmpty())
        member.path = joinPath(folderField, haveName ? QByteArrayView(name) : QByteArrayView(legacyName));
    else
        member.path = legacyPath(legacyName);
    member.totalSize = headerSize + packedSize;
    if (member.totalSize > available)
        return fail(Problem::Truncated);
    return member;
}
