#include "archive/MemberPacker.h"

#include "archive/ArchiveOutput.h"
#include "archive/Crc16.h"
#include "archive/FileFailure.h"
#include "archive/Lh5Decoder.h"
#include "archive/LhaHeader.h"
#include "archive/OldArchive.h"
#include "archive/ReadOnlyFile.h"
#include "platform/AppError.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cstring>
#include <memory>

namespace Quillory {

namespace {

const QString CannotReadFile = QStringLiteral(u"ファイル %1 を読めません: %2");
const QString CannotTakeFile = QStringLiteral(u"ファイル %1 を書庫に入れられません: %2");

// What a member file holds at most.
constexpr qint64 MaxMemberBytes = 0xFFFFFFFFll;
// Parts in which streamed files and old members are compared.
constexpr qint64 ComparePart = qint64(256) << 10;

QString systemReason(int errorNumber)
{
    return FileFailure::reason(errorNumber, qt_error_string(errorNumber));
}

QString changedWhileRead()
{
    return QStringLiteral(u"読んでいる間にほかのプログラムが変更しました");
}

} // namespace

MemberPacker::MemberPacker(QString workingDirectory, const OldArchive &old, const Lh5Encoder &encoder)
    : m_workingDirectory(std::move(workingDirectory))
    , m_old(old)
    , m_encoder(encoder)
{
    m_folder.open(m_workingDirectory);
}

bool MemberPacker::open(ReadOnlyFile &file, const Source &source) const
{
    if (m_folder.isOpen())
        return file.open(m_folder, source.diskPath);
    return file.open(ReadOnlyFile(), QFile::encodeName(m_workingDirectory) + '/' + source.diskPath);
}

LhaWriter::FileAttributes MemberPacker::attributesOf(const Source &source, const ReadOnlyFile &file)
{
    LhaWriter::FileAttributes attributes;
    attributes.mtime = file.mtime();
    attributes.permissions = file.permissions();
    attributes.codePage = source.codePage;
    return attributes;
}

// Stored data are the file's bytes. LH5 data are blocks; within a block a
// byte costs at most 16 bits (a literal's code is at most 16 bits long; a
// match, which makes at least 3 bytes, costs at most a 16-bit length code,
// a 16-bit position code and 13 further bits), and each block of up to
// 65535 codes starts with its size and three code tables: 16 bits, the
// position codes' table (at most 19 lengths of up to 16 bits plus its
// 5-bit count and 3-bit skip), the characters' table (at most 510 lengths,
// each up to a 16-bit code and 9 bits of a run, plus a 9-bit count) and
// the positions' (at most 14 lengths of up to 16 bits, a 4-bit count):
// under 2 KiB, counted as 2 KiB, with one block more for a writer that
// cuts earlier. Anything above is no member of this file's bytes, and
// proving that would mean reading all of it.
qint64 MemberPacker::mostPackedBytes(const QByteArray &method, qint64 originalSize)
{
    if (method == "-lh0-")
        return originalSize;
    constexpr qint64 BlockCodes = 65535;
    constexpr qint64 BlockTables = 2048;
    return 2 * originalSize + (originalSize / BlockCodes + 2) * BlockTables;
}

// Only members whose data we can unpack, only for the same size and time,
// and only with no more packed data than the file's bytes can make:
// anything else is not even looked at.
bool MemberPacker::mayReuse(const LhaMember *old, const ReadOnlyFile &file)
{
    if (!old || old->isDirectory || old->level != 2)
        return false;
    if (old->originalSize != file.size() || old->mtime != file.mtime())
        return false;
    if (old->method == "-lh0-")
        return old->packedSize == old->originalSize;
    return old->method == "-lh5-" && old->packedSize <= mostPackedBytes(old->method, old->originalSize);
}

bool MemberPacker::sameAsFile(const LhaMember &old, QByteArrayView packed, QByteArrayView data, Lh5Decoder &decoder)
{
    if (old.method == "-lh0-")
        return packed == data;
    qint64 at = 0;
    return decoder.decode(packed, data.size(), [&](QByteArrayView bytes) {
        const bool same = std::memcmp(bytes.data(), data.data() + at, std::size_t(bytes.size())) == 0;
        at += bytes.size();
        return same;
    });
}

MemberPacker::Packed MemberPacker::pack(const Source &source, const LhaMember *old, Scratch &scratch,
                                        const Admit &admit) const
{
    Packed result;
    auto failed = [&](const QString &message) {
        result.outcome = Packed::Outcome::Failed;
        result.failure = message;
        return result;
    };
    ReadOnlyFile file;
    if (!open(file, source))
        return failed(CannotReadFile.arg(source.relativePath, systemReason(errno)));
    if (file.size() > InMemoryLimit) {
        result.outcome = Packed::Outcome::TooLarge;
        return result;
    }
    const bool reuse = mayReuse(old, file);
    // An old member too large to hold in memory is proven part by part.
    if (reuse && old->packedSize > InMemoryLimit) {
        result.outcome = Packed::Outcome::TooLarge;
        return result;
    }
    // the file, what packing makes of it, and the old member's data
    if (!admit(2 * file.size() + (reuse ? old->packedSize : 0) + 1024)) {
        result.outcome = Packed::Outcome::Stopped;
        return result;
    }

    // One byte more than the size it had when it was opened: a file that
    // grew since then shows, and goes the streamed way.
    QByteArray data(qsizetype(file.size() + 1), Qt::Uninitialized);
    const qint64 got = file.readAtMost(0, data.data(), data.size());
    if (got < 0)
        return failed(CannotReadFile.arg(source.relativePath, systemReason(errno)));
    if (got > file.size()) {
        result.outcome = Packed::Outcome::TooLarge;
        return result;
    }
    data.truncate(qsizetype(got));
    const LhaWriter::FileAttributes attributes = attributesOf(source, file);
    file.close();

    if (reuse && got == file.size()) {
        const std::optional<QByteArray> packed = m_old.dataOf(*old);
        if (packed && sameAsFile(*old, *packed, data, scratch.decoder)) {
            LhaMember member =
                LhaWriter::fileMember(source.storedPath, quint32(data.size()), Crc16::of(data), attributes);
            member.method = old->method;
            member.packedSize = old->packedSize;
            const QByteArray header = LhaHeader::level2(member);
            if (header.isEmpty())
                return failed(CannotTakeFile.arg(source.relativePath, QStringLiteral(u"パスが長すぎます")));
            result.member = header;
            result.tail = *packed;
            result.reused = true;
            return result;
        }
    }

    Lh5Encoder::Result packed;
    packed.outcome = Lh5Encoder::Outcome::Unsuitable;
    if (!data.isEmpty())
        packed = m_encoder.encode(data, scratch.encoder);
    result.member = LhaWriter::assemble(source.storedPath, data, attributes, packed);
    if (result.member.isEmpty())
        return failed(CannotTakeFile.arg(source.relativePath, QStringLiteral(u"パスが長すぎます")));
    return result;
}

// Unpacks the old member part by part beside the file's own bytes; the
// CRC of the file comes out on the way.
bool MemberPacker::sameAsFileStreamed(const LhaMember &old, const ReadOnlyFile &file, quint16 *crc) const
{
    const std::unique_ptr<char[]> packedPart(new char[std::size_t(ComparePart)]);
    const std::unique_ptr<char[]> filePart(new char[std::size_t(ComparePart)]);
    const qint64 dataAt = OldArchive::dataOffset(old);
    qint64 packedDone = 0;
    qint64 fileDone = 0;
    Crc16 check;
    auto same = [&](QByteArrayView bytes) {
        // `bytes` never spans more than one part of the file
        for (qint64 at = 0; at < bytes.size();) {
            const qint64 inPart = fileDone % ComparePart;
            if (inPart == 0) {
                const qint64 n = std::min(ComparePart, file.size() - fileDone);
                if (!file.readExactly(fileDone, filePart.get(), n))
                    return false;
            }
            const qint64 n = std::min<qint64>(bytes.size() - at, ComparePart - inPart);
            if (std::memcmp(bytes.data() + at, filePart.get() + inPart, std::size_t(n)) != 0)
                return false;
            check.add(QByteArrayView(bytes.data() + at, n));
            at += n;
            fileDone += n;
        }
        return true;
    };
    bool whole = false;
    if (old.method == "-lh0-") {
        whole = true;
        while (whole && packedDone < old.packedSize) {
            const qint64 n = std::min<qint64>(ComparePart, old.packedSize - packedDone);
            whole = m_old.read(dataAt + packedDone, packedPart.get(), n) && same(QByteArrayView(packedPart.get(), n));
            packedDone += n;
        }
    } else {
        auto input = [&]() {
            const qint64 n = std::min<qint64>(ComparePart, old.packedSize - packedDone);
            if (n <= 0 || !m_old.read(dataAt + packedDone, packedPart.get(), n))
                return QByteArrayView();
            packedDone += n;
            return QByteArrayView(packedPart.get(), n);
        };
        whole = Lh5Decoder().decode(input, file.size(), same);
    }
    *crc = check.value();
    return whole && fileDone == file.size();
}

MemberPacker::Streamed MemberPacker::packStreamed(const Source &source, const LhaMember *old, ArchiveOutput &out,
                                                  const StreamProgress &progress) const
{
    ReadOnlyFile file;
    FileFailure::check([&] { return open(file, source); }, CannotReadFile, source.relativePath, &systemReason);
    if (file.size() > MaxMemberBytes)
        throw AppError(CannotTakeFile.arg(source.relativePath, QStringLiteral(u"4 GiB を超えています")));
    const quint32 size = quint32(file.size());
    const LhaWriter::FileAttributes attributes = attributesOf(source, file);
    auto header = [&](const LhaMember &member) {
        const QByteArray bytes = LhaHeader::level2(member);
        if (bytes.isEmpty())
            throw AppError(CannotTakeFile.arg(source.relativePath, QStringLiteral(u"パスが長すぎます")));
        return bytes;
    };

    quint16 crc = 0;
    if (mayReuse(old, file) && sameAsFileStreamed(*old, file, &crc)) {
        LhaMember member = LhaWriter::fileMember(source.storedPath, size, crc, attributes);
        member.method = old->method;
        member.packedSize = old->packedSize;
        out.write(header(member));
        out.copy(m_old, OldArchive::dataOffset(*old), old->packedSize);
        return Streamed::Reused;
    }

    // The header goes first with sizes not yet known; its length does not
    // depend on them, so it is written again in place once they are.
    LhaMember member = LhaWriter::fileMember(source.storedPath, size, 0, attributes);
    const qint64 headerAt = out.position();
    out.write(header(member));
    // Pieces are read on helper threads, where errno is their own.
    std::atomic<int> readError{0};
    auto read = [&](qint64 offset, char *into, qsizetype length) {
        if (file.readExactly(offset, into, length))
            return true;
        readError = errno;
        return false;
    };
    auto write = [&](QByteArrayView bytes) {
        out.write(bytes);
        return true;
    };
    Crc16 check;
    auto consumed = [&](QByteArrayView input) { check.add(input); };
    qint64 packedBytes = 0;
    auto pieces = [&](qint64 doneBytes) { return !progress || progress(doneBytes, size); };
    const Lh5Encoder::Outcome outcome = m_encoder.encodeStream(size, read, write, consumed, pieces, &packedBytes);
    if (outcome == Lh5Encoder::Outcome::Cancelled)
        return Streamed::Cancelled;
    if (outcome == Lh5Encoder::Outcome::InputFailed || file.sizeNow() != file.size())
        throw AppError(
            CannotReadFile.arg(source.relativePath, readError != 0 ? systemReason(readError) : changedWhileRead()));
    member.dataCrc = check.value();

    if (outcome == Lh5Encoder::Outcome::Packed && packedBytes < size) {
        member.method = QByteArrayLiteral("-lh5-");
        member.packedSize = quint32(packedBytes);
        const qint64 end = out.position();
        out.seek(headerAt);
        out.write(header(member));
        out.seek(end);
        return Streamed::Packed;
    }

    // Packing did not pay: the file as it is, over what was written, read
    // again and checked against the first reading.
    out.seek(headerAt);
    out.write(header(member));
    const std::unique_ptr<char[]> part(new char[std::size_t(ComparePart)]);
    Crc16 again;
    for (qint64 done = 0; done < size;) {
        const qint64 n = std::min<qint64>(ComparePart, size - done);
        FileFailure::check(
            [&] { return file.readExactly(done, part.get(), n); }, CannotReadFile, source.relativePath,
            [](int errorNumber) { return errorNumber != 0 ? systemReason(errorNumber) : changedWhileRead(); });
        again.add(QByteArrayView(part.get(), n));
        out.write(QByteArrayView(part.get(), n));
        done += n;
    }
    if (again.value() != member.dataCrc)
        throw AppError(CannotReadFile.arg(source.relativePath, changedWhileRead()));
    out.truncate(out.position());
    return Streamed::Packed;
}

} // namespace Quillory
