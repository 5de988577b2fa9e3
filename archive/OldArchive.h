#pragma once

#include "archive/LhaHeader.h"
#include "archive/LhaMember.h"
#include "archive/ReadOnlyFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

namespace Quillory {

// The archive as it was before this run: its members, read header by
// header, and their bytes, read on demand from any thread. It is read,
// never mapped, so that another program shortening it meanwhile makes a
// read come up short instead of ending the process.
//
// Members are asked for in the order they lie in, mostly small: reads are
// served from a few large parts of the file kept in memory, so a journal
// of tens of thousands of entries costs tens of reads, not tens of
// thousands.
class OldArchive final
{
public:
    // No archive at `path` is an empty one. `name` is the archive as the
    // command line gives it, for the messages. A file that cannot be an
    // archive we may rewrite throws AppError.
    OldArchive(const QString &path, const QString &name);

    const QList<LhaMember> &members() const { return m_members; }

    // Exactly `size` bytes from `offset`, or false (the file got shorter, or
    // reading failed; errno says which).
    bool read(qint64 offset, char *into, qint64 size) const;
    // The packed data of a member, or nothing.
    std::optional<QByteArray> dataOf(const LhaMember &member) const;
    static qint64 dataOffset(const LhaMember &member) { return member.offset + member.totalSize - member.packedSize; }

    void close() { m_file.close(); }

private:
    struct Part
    {
        qint64 index = -1; // offset / PartBytes
        std::shared_ptr<const QByteArray> bytes;
    };
    static constexpr qint64 PartBytes = qint64(1) << 20;
    static constexpr int KeptParts = 3;

    void readMembers(const QString &name);
    std::shared_ptr<const QByteArray> part(qint64 index) const;

    ReadOnlyFile m_file;
    QList<LhaMember> m_members;
    mutable std::mutex m_partsLock;
    mutable std::array<Part, KeptParts> m_parts;
    mutable int m_nextPart = 0; // the one to give up next
};

} // namespace Quillory
