// Member headers of an existing LHA archive, which may come from any
// archiver or be damaged. Reading one at any offset stays inside the
// bytes and describes a member that lies inside them; a header we write
// reads back as the member it was written for.
//
// Input: the archive. Its first line, when it fits, is also a member path
// for a header written and read back; the bytes after it fill the other
// fields.

#include "archive/LhaHeader.h"
#include "fuzz/FuzzInput.h"

using namespace Quillory;

namespace {

void checkMember(QByteArrayView archive, qint64 offset, const LhaMember &member)
{
    FUZZ_REQUIRE(member.offset == offset);
    FUZZ_REQUIRE(member.totalSize >= 22);
    FUZZ_REQUIRE(member.totalSize <= archive.size() - offset);
    FUZZ_REQUIRE(member.totalSize >= qint64(member.packedSize));
    FUZZ_REQUIRE(member.level >= 0 && member.level <= 2);
    FUZZ_REQUIRE(member.method.size() == 5);
}

void checkWrittenHeader(QByteArrayView path, FuzzInput &fields)
{
    if (!LhaHeader::fits(path))
        return;
    LhaMember member;
    member.path = path.toByteArray();
    member.isDirectory = fields.byte() & 1;
    member.method = member.isDirectory ? QByteArrayLiteral("-lhd-") : QByteArrayLiteral("-lh5-");
    member.packedSize = fields.byte() % 32;
    member.originalSize = quint32(fields.byte()) << 24;
    member.originalSize |= fields.byte();
    member.mtime = quint32(fields.byte()) << 24;
    member.mtime |= quint32(fields.byte()) << 8;
    member.dataCrc = quint16(fields.byte() << 8 | 0x5A);
    member.codePage = fields.byte() & 1 ? LhaMember::CodePage932 : 0;
    member.unixMode = quint16(fields.byte() << 8);

    const QByteArray header = LhaHeader::level2(member);
    if (header.isEmpty())
        return; // too long for a header, which fits() cannot see alone
    const QByteArray archive = header + QByteArray(qsizetype(member.packedSize), 'd');
    LhaHeader::Problem problem = LhaHeader::Problem::None;
    const std::optional<LhaMember> back = LhaHeader::read(archive, 0, &problem);
    FUZZ_REQUIRE(back.has_value());
    FUZZ_REQUIRE(problem == LhaHeader::Problem::None);
    FUZZ_REQUIRE(back->path == member.path);
    FUZZ_REQUIRE(back->isDirectory == member.isDirectory);
    FUZZ_REQUIRE(back->method == member.method);
    FUZZ_REQUIRE(back->packedSize == member.packedSize);
    FUZZ_REQUIRE(back->originalSize == member.originalSize);
    FUZZ_REQUIRE(back->mtime == member.mtime);
    FUZZ_REQUIRE(back->dataCrc == member.dataCrc);
    FUZZ_REQUIRE(back->codePage == member.codePage);
    FUZZ_REQUIRE(back->unixMode == member.unixMode);
    FUZZ_REQUIRE(back->totalSize == archive.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView archive = FuzzInput(data, size).rest();

    // Every offset, as a damaged archive can put a header anywhere.
    for (qint64 offset = 0; offset <= archive.size(); ++offset) {
        LhaHeader::Problem problem = LhaHeader::Problem::None;
        const std::optional<LhaMember> member = LhaHeader::read(archive, offset, &problem);
        FUZZ_REQUIRE(member.has_value() == (problem == LhaHeader::Problem::None));
        if (member)
            checkMember(archive, offset, *member);
    }

    FuzzInput fields(data, size);
    const QByteArrayView path = fields.line();
    checkWrittenHeader(path, fields);
    return 0;
}
