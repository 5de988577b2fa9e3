#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <utility>

// Collects an -lh5- stream: every field and every code goes out most
// significant bit first. A mark taken before a block lets the encoder take
// the block back and write it again in another shape.
class BitWriter final
{
public:
    struct Mark
    {
        qsizetype bytes = 0;
        std::uint64_t pending = 0;
        int pendingBits = 0;
    };

    BitWriter() { m_bytes.reserve(1 << 16); }

    // value holds exactly `count` significant bits, count <= 32.
    void put(std::uint32_t value, int count)
    {
        m_pending = (m_pending << count) | value;
        m_pendingBits += count;
        if (m_pendingBits >= 32) {
            m_pendingBits -= 32;
            char out[4];
            qToBigEndian(static_cast<std::uint32_t>(m_pending >> m_pendingBits), out);
            m_bytes.append(out, 4);
        }
    }

    qint64 bitCount() const { return qint64(m_bytes.size()) * 8 + m_pendingBits; }

    Mark mark() const { return {m_bytes.size(), m_pending, m_pendingBits}; }
    void rewind(const Mark &mark)
    {
        m_bytes.truncate(mark.bytes);
        m_pending = mark.pending;
        m_pendingBits = mark.pendingBits;
    }

    // Appends another writer's bits, at whatever bit this one has reached.
    void append(const BitWriter &other)
    {
        if (m_pendingBits == 0) {
            m_bytes.append(other.m_bytes);
        } else {
            const auto *p = reinterpret_cast<const unsigned char *>(other.m_bytes.constData());
            const qsizetype n = other.m_bytes.size();
            qsizetype i = 0;
            for (; i + 4 <= n; i += 4)
                put(qFromBigEndian<std::uint32_t>(p + i), 32);
            for (; i < n; ++i)
                put(p[i], 8);
        }
        if (other.m_pendingBits > 0)
            put(std::uint32_t(other.m_pending & ((std::uint64_t(1) << other.m_pendingBits) - 1)), other.m_pendingBits);
    }

    // Pads the last byte with zero bits and hands the stream over.
    QByteArray take()
    {
        while (m_pendingBits >= 8) {
            m_pendingBits -= 8;
            m_bytes.append(char(m_pending >> m_pendingBits));
        }
        if (m_pendingBits > 0)
            m_bytes.append(char(m_pending << (8 - m_pendingBits)));
        m_pending = 0;
        m_pendingBits = 0;
        return std::exchange(m_bytes, QByteArray());
    }

private:
    QByteArray m_bytes;
    std::uint64_t m_pending = 0;
    int m_pendingBits = 0;
};
