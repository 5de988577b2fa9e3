#pragma once

#include "archive/LhaHeader.h"
#include "archive/LhaMember.h"

#include <QByteArrayView>

#include <optional>

namespace Quillory {

// Goes through the members of a whole archive in order, up to the zero byte
// that closes it or the end of the bytes (readers stop at either). The walk
// ends at the first header that cannot be read; problem() and offset() then
// say why and where.
//
// Kept in the header: the fuzz targets build the archive code from their own
// list of sources.
class LhaMemberWalker final
{
public:
    explicit LhaMemberWalker(QByteArrayView archive)
        : m_archive(archive)
    {
    }

    // The next member; nothing at the end and at a header that cannot be read.
    std::optional<LhaMember> next()
    {
        if (m_problem != LhaHeader::Problem::None || m_offset >= m_archive.size() || m_archive[m_offset] == '\0')
            return std::nullopt;
        std::optional<LhaMember> member = LhaHeader::read(m_archive, m_offset, &m_problem);
        if (member)
            m_offset += member->totalSize;
        return member;
    }

    // None while the walk goes well and after it ended where it should.
    LhaHeader::Problem problem() const { return m_problem; }
    // The next header, the closing zero byte or the header that could not be
    // read.
    qint64 offset() const { return m_offset; }

private:
    QByteArrayView m_archive;
    qint64 m_offset = 0;
    LhaHeader::Problem m_problem = LhaHeader::Problem::None;
};

} // namespace Quillory
