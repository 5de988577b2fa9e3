#include "archive/Lh5MatchFinder.h"

#include "archive/Lh5Block.h"

#include <QtEndian>

#include <algorithm>
#include <bit>

namespace Quillory {

namespace {

// Loads are little-endian, so that the first differing byte of two loads
// is the lowest set bit of their difference.
inline std::uint32_t load32(const quint8 *p)
{
    return qFromLittleEndian<quint32>(p);
}

inline std::uint64_t load64(const quint8 *p)
{
    return qFromLittleEndian<quint64>(p);
}

inline std::uint32_t three(const quint8 *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}

// Length of the common prefix of a and b, at most `limit` bytes.
inline int commonLength(const quint8 *a, const quint8 *b, int limit)
{
    int n = 0;
    while (n + 8 <= limit) {
        const std::uint64_t diff = load64(a + n) ^ load64(b + n);
        if (diff != 0)
            return n + (std::countr_zero(diff) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

} // namespace

Lh5MatchFinder::Lh5MatchFinder()
    : m_head4(std::make_unique<std::int32_t[]>(1 << Hash4Bits))
    , m_head3(std::make_unique<std::int32_t[]>(1 << Hash3Bits))
    , m_chain(std::make_unique<quint16[]>(ChainSize))
{
}

void Lh5MatchFinder::start(const quint8 *data, qsizetype size, int chainLimit, int niceLength)
{
    // Beyond the end of the last input by more than a window: nothing it
    // left in the tables is ever taken for a place of this one.
    qint64 base = m_base + m_size + Window + 1;
    if (base + size >= BaseLimit) {
        std::fill_n(m_head4.get(), 1 << Hash4Bits, Nowhere);
        std::fill_n(m_head3.get(), 1 << Hash3Bits, Nowhere);
        base = 0;
    }
    m_base = base;
    m_data = data;
    m_size = size;
    m_chainLimit = chainLimit;
    m_niceLength = niceLength;
}

void Lh5MatchFinder::insert(qsizetype pos)
{
    const quint8 *p = m_data + pos;
    if (pos + 3 >= m_size) {
        if (pos + 2 < m_size)
            m_head3[(three(p) * 2654435761u) >> (32 - Hash3Bits)] = std::int32_t(pos + m_base);
        return;
    }
    const std::uint32_t word = load32(p);
    m_head3[((word & 0xFFFFFF) * 2654435761u) >> (32 - Hash3Bits)] = std::int32_t(pos + m_base);
    const std::uint32_t h4 = (word * 2654435761u) >> (32 - Hash4Bits);
    const qint64 back = pos - at(m_head4[h4]);
    m_chain[pos & ChainMask] = back < Far ? quint16(back) : Far;
    m_head4[h4] = std::int32_t(pos + m_base);
}

int Lh5MatchFinder::find(qsizetype pos, qsizetype end, int shorter, const Lh5Costs &costs, int *distance) const
{
    const int limit = int(std::min<qsizetype>(Lh5Block::MaxMatch, end - pos));
    int best = std::max(shorter, Lh5Block::MinMatch - 1);
    if (limit <= best)
        return 0;
    const quint8 *here = m_data + pos;
    const qsizetype oldest = pos - Window;
    int found = 0;
    int bestSaving = 0;
    // Nearer places come first; a longer match farther back wins only if
    // it saves more than the nearer one.
    auto consider = [&](qsizetype candidate, int len) {
        const int d = int(pos - candidate);
        const int saving = costs.averageLiterals(len) - costs.match(len, d);
        if (found == 0 || saving > bestSaving) {
            best = len;
            found = len;
            bestSaving = saving;
            *distance = d;
        }
    };

    if (best < 3) {
        const qsizetype candidate = at(m_head3[(three(here) * 2654435761u) >> (32 - Hash3Bits)]);
        if (candidate >= oldest && three(m_data + candidate) == three(here))
            consider(candidate, 3 + commonLength(m_data + candidate + 3, here + 3, limit - 3));
        if (found >= m_niceLength || found == limit)
            return found;
    }
    if (limit < 4)
        return found;

    const std::uint32_t word = load32(here);
    qsizetype candidate = at(m_head4[(word * 2654435761u) >> (32 - Hash4Bits)]);
    // Beside a good match already in hand, a short look is enough.
    int tries = shorter >= GoodLength ? (m_chainLimit + 3) / 4 : m_chainLimit;
    while (candidate >= oldest && tries-- > 0) {
        const quint8 *there = m_data + candidate;
        if (there[best] == here[best] && load32(there) == word) {
            const int len = 4 + commonLength(there + 4, here + 4, limit - 4);
            if (len > best) {
                consider(candidate, len);
                if (found >= m_niceLength || found == limit)
                    break;
            }
        }
        candidate -= m_chain[candidate & ChainMask];
    }
    return found;
}

} // namespace Quillory
