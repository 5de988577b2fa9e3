// The back-up command adding to an existing Quillory.lzh that may be
// damaged or come from another archiver. It never reads outside the old
// archive; when it refuses, the old archive is left as it was and nothing
// else stays behind; when it succeeds, the new archive reads whole, with
// every member it kept copied byte for byte, and the entry's member holds
// the entry's bytes, whether it was packed again or copied from an old
// member that claimed to be unchanged (the entry's time is fixed, so that
// an old header can match it).
//
// Input: the old archive.

#include "archive/Archiver.h"
#include "archive/Lh5Decoder.h"
#include "archive/LhaMemberWalker.h"
#include "fuzz/FuzzInput.h"
#include "platform/AppError.h"
#include "platform/Cp932.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

using namespace Quillory;

namespace {

const QString ArchiveName = QStringLiteral("Quillory.lzh");
const QByteArray EntryName = QByteArrayLiteral("a.txt");
const QByteArray EntryText = QByteArrayLiteral("entry text\r\n");
constexpr qint64 EntryTime = 1000000000; // 2001-09-09 01:46:40 UTC

bool writeFile(const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes.data(), bytes.size()) == bytes.size();
}

bool writeEntry(const QString &path)
{
    QFile file(path);
    return writeFile(path, EntryText) && file.open(QIODevice::ReadWrite)
           && file.setFileTime(QDateTime::fromSecsSinceEpoch(EntryTime, Qt::UTC), QFileDevice::FileModificationTime);
}

// What a member's data unpack to; nothing when they do not.
std::optional<QByteArray> unpacked(QByteArrayView archive, const LhaMember &member)
{
    const QByteArrayView data = archive.sliced(member.offset + member.totalSize - member.packedSize, member.packedSize);
    if (member.method == "-lh0-")
        return data.toByteArray();
    QByteArray bytes;
    if (member.method != "-lh5-" || !Lh5Decoder().decode(data, member.originalSize, [&](QByteArrayView part) {
            bytes.append(part);
            return true;
        }))
        return std::nullopt;
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The members of an archive up to its closing zero; nothing when a header
// cannot be read.
std::optional<QList<LhaMember>> membersOf(QByteArrayView archive)
{
    QList<LhaMember> members;
    LhaMemberWalker walker(archive);
    while (const std::optional<LhaMember> member = walker.next())
        members.append(*member);
    if (walker.problem() != LhaHeader::Problem::None)
        return std::nullopt;
    return members;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const bool ready = dir.isValid() && writeEntry(dir.filePath(QString::fromLatin1(EntryName)));
    FUZZ_REQUIRE(ready);

    const QByteArrayView old = FuzzInput(data, size).rest();
    const QString archivePath = dir.filePath(ArchiveName);
    FUZZ_REQUIRE(writeFile(archivePath, old));

    Archiver archiver(dir.path(), [](QStringView name) { return Cp932::encode(name); });
    std::optional<Archiver::Result> result;
    try {
        result = archiver.run(QStringLiteral("a Quillory.lzh *.txt"));
    } catch (const AppError &) {
        // refused: checked below
    }
    const QByteArray now = readFile(archivePath);

    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    FUZZ_REQUIRE((left == QStringList{ArchiveName, QString::fromLatin1(EntryName)}));

    const std::optional<QList<LhaMember>> before = membersOf(old);
    if (!result) {
        FUZZ_REQUIRE(!before.has_value());
        FUZZ_REQUIRE(now == old);
        return 0;
    }
    FUZZ_REQUIRE(result->status == Archiver::Result::Status::Done);
    FUZZ_REQUIRE(before.has_value());

    const std::optional<QList<LhaMember>> after = membersOf(now);
    FUZZ_REQUIRE(after.has_value());
    FUZZ_REQUIRE(!after->isEmpty());
    const LhaMember &last = after->last();
    FUZZ_REQUIRE(last.offset + last.totalSize == now.size() - 1);
    FUZZ_REQUIRE(now.endsWith('\0'));

    // The entry goes in once, in place of any old member of its path;
    // every other old member is kept as it was, in order.
    QList<QByteArrayView> kept;
    for (const LhaMember &member : *before) {
        if (member.path != EntryName)
            kept.append(old.sliced(member.offset, member.totalSize));
    }
    QList<QByteArrayView> copied;
    int entries = 0;
    for (const LhaMember &member : *after) {
        if (member.path == EntryName) {
            ++entries;
            FUZZ_REQUIRE(member.mtime == EntryTime);
            FUZZ_REQUIRE(unpacked(now, member) == EntryText);
        } else {
            copied.append(QByteArrayView(now).sliced(member.offset, member.totalSize));
        }
    }
    FUZZ_REQUIRE(entries == 1);
    FUZZ_REQUIRE(copied == kept);
    FUZZ_REQUIRE(result->kept == kept.size());
    return 0;
}
