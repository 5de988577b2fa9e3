#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Quillory {

// Collects an -lh5- stream: every field and every code goes out most
// significant bit first. A mark taken before a block lets the encoder take
// the block back and write it again in another shape. The buffer is kept
// when the bytes are taken, so a writer used for member after member
// allocates only until it has seen the largest one.
class BitWriter final
{
public:
    struct Mark
    {
        qsizetype bytes = 0;
        std::uint64_t pending = 0;
        int pendingBits = 0;
    };

    BitWriter() = default;
    BitWriter(BitWriter &&) noexcept = default;
    BitWriter &operator=(BitWriter &&) noexcept = default;

    // value holds exactly `count` significant bits, count <= 32.
    void put(std::uint32_t value, int count)
    {
        m_pending = (m_pending << count) | value;
        m_pendingBits += count;
        if (m_pendingBits >= 32) {
            m_pendingBits -= 32;
            reserve(4);
            qToBigEndian(static_cast<std::uint32_t>(m_pending >> m_pendingBits), m_data.get() + m_size);
            m_size += 4;
        }
    }

    qint64 bitCount() const { return qint64(m_size) * 8 + m_pendingBits; }

    Mark mark() const { return {m_size, m_pending, m_pendingBits}; }
    void rewind(const Mark &mark)
    {
        m_size = mark.bytes;
        m_pending = mark.pending;
        m_pendingBits = mark.pendingBits;
    }

    // Appends another writer's bits, at whatever bit this one has reached.
    void append(const BitWriter &other)
    {
        if (m_pendingBits == 0) {
            reserve(other.m_size);
            if (other.m_size > 0)
                std::memcpy(m_data.get() + m_size, other.m_data.get(), std::size_t(other.m_size));
            m_size += other.m_size;
        } else {
            const auto *p = reinterpret_cast<const unsigned char *>(other.m_data.get());
            const qsizetype n = other.m_size;
            qsizetype i = 0;
            for (; i + 4 <= n; i += 4)
                put(qFromBigEndian<std::uint32_t>(p + i), 32);
            for (; i < n; ++i)
                put(p[i], 8);
        }
        if (other.m_pendingBits > 0)
            put(std::uint32_t(other.m_pending & ((std::uint64_t(1) << other.m_pendingBits) - 1)), other.m_pendingBits);
    }

    // The whole bytes written so far, which a stream that goes out in
    // pieces can hand on; dropWholeBytes() then forgets them. The bits of
    // an unfinished byte stay.
    QByteArrayView wholeBytes() const { return QByteArrayView(m_data.get(), m_size); }
    void dropWholeBytes() { m_size = 0; }

    // Pads the last byte with zero bits and hands the stream over; the
    // writer is then empty again.
    QByteArray take()
    {
        while (m_pendingBits >= 8) {
            m_pendingBits -= 8;
            reserve(1);
            m_data[m_size++] = char(m_pending >> m_pendingBits);
        }
        if (m_pendingBits > 0) {
            reserve(1);
            m_data[m_size++] = char(m_pending << (8 - m_pendingBits));
        }
        QByteArray bytes(m_data.get(), m_size);
        clear();
        return bytes;
    }

    void clear()
    {
        m_size = 0;
        m_pending = 0;
        m_pendingBits = 0;
    }

private:
    void reserve(qsizetype more)
    {
        if (m_size + more <= m_capacity)
            return;
        const qsizetype capacity = std::max<qsizetype>({m_size + more, 2 * m_capacity, 1024});
        std::unique_ptr<char[]> data(new char[std::size_t(capacity)]);
        if (m_size > 0)
            std::memcpy(data.get(), m_data.get(), std::size_t(m_size));
        m_data = std::move(data);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    std::uint64_t m_pending = 0;
    int m_pendingBits = 0;
};

} // namespace Quillory
