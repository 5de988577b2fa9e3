#include "archive/LhaHeader.h"

#include "archive/Crc16.h"

#include <QtEndian>

#include <algorithm>
#include <numeric>
#include <tuple>

namespace Quillory {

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
    if (path.front() == PathSeparator || path.back() == PathSeparator || path.contains("//"))
        return false;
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

    // The extensions in order: header CRC (its data may grow by a byte,
    // below), name, folder with a closing 0xFF, code page, Unix mode.
    qsizetype total = MinLevel2 + (3 + 2) + (3 + name.size());
    if (!folder.isEmpty())
        total += 3 + folder.size() + 1;
    if (member.codePage != 0)
        total += 3 + 4;
    if (member.unixMode != 0)
        total += 3 + 2;
    // A size whose low byte is 0 makes 7-Zip take the header as padded.
    const int crcBytes = (total & 0xFF) == 0 ? 3 : 2;
    total += crcBytes - 2;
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
    auto extension = [&](Extension type, qsizetype dataSize) {
        put<quint16>(header, quint16(3 + dataSize));
        header.append(char(type));
    };
    extension(HeaderCrc, crcBytes);
    const qsizetype crcAt = header.size();
    header.append(QByteArray(crcBytes, '\0'));
    extension(FileName, name.size());
    header.append(name);
    if (!folder.isEmpty()) {
        extension(Folder, folder.size() + 1);
        const qsizetype at = header.size();
        header.append(folder);
        header.append(StoredSeparator); // libarchive wants the closing one
        std::replace(header.begin() + at, header.end(), PathSeparator, StoredSeparator);
    }
    if (member.codePage != 0) {
        extension(CodePage, 4);
        put<quint32>(header, member.codePage);
    }
    if (member.unixMode != 0) {
        extension(UnixMode, 2);
        put<quint16>(header, member.unixMode);
    }
    put<quint16>(header, 0);
    Q_ASSERT(header.size() == total);

    qToLittleEndian(Crc16::of(header), header.data() + crcAt);
    return header;
}

std::optional<LhaMember> LhaHeader::read(QByteArrayView archive, qint64 offset, Problem *problem)
{
    if (offset < 0 || offset > archive.size()) {
        *problem = Problem::Truncated;
        return std::nullopt;
    }
    return read(archive.sliced(offset), offset, archive.size() - offset, problem);
}

std::optional<LhaMember> LhaHeader::read(QByteArrayView window, qint64 offset, qint64 remaining, Problem *problem)
{
    // A header that runs past the window runs past the archive's end when
    // the window holds all of it, and is too large for us otherwise.
    const bool windowIsAll = window.size() >= remaining;
    auto fail = [problem, windowIsAll](Problem why) -> std::optional<LhaMember> {
        *problem = why == Problem::Truncated && !windowIsAll ? Problem::Malformed : why;
        return std::nullopt;
    };
    *problem = Problem::None;
    const qint64 available = window.size();
    if (available < 22)
        return fail(Problem::Truncated);
    const auto *h = reinterpret_cast<const uchar *>(window.data());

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
        // The CRC of the header with its own two bytes taken as zeros.
        const auto *bytes = reinterpret_cast<const char *>(h);
        Crc16 crc;
        crc.add(QByteArrayView(bytes, crcAt));
        crc.add(QByteArrayView("\0\0", 2));
        crc.add(QByteArrayView(bytes + crcAt + 2, headerSize - crcAt - 2));
        if (crc.value() != qFromLittleEndian<quint16>(h + crcAt))
            return fail(Problem::BadChecksum);
    }

    member.isDirectory = isDirectoryMethod(member.method);
    member.packedSize = quint32(packedSize);
    if (haveName || !folderField.isEmpty())
        member.path = joinPath(folderField, haveName ? QByteArrayView(name) : QByteArrayView(legacyName));
    else
        member.path = legacyPath(legacyName);
    member.totalSize = headerSize + packedSize;
    if (member.totalSize > remaining) {
        *problem = Problem::Truncated;
        return std::nullopt;
    }
    return member;
}

} // namespace Quillory
