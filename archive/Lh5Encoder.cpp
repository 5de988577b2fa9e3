#include "Lh5Encoder.h"

#include "BitWriter.h"
#include "Lh5Block.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kWindow = 8192; // largest distance readers take
constexpr int kHashBits = 15;
constexpr int kHashSize = 1 << kHashBits;
// The chain array is twice the window, so the entry of a position still in
// the window is never overwritten by a newer one.
constexpr int kChainSize = 2 * kWindow;
constexpr int kChainMask = kChainSize - 1;
constexpr std::int32_t kNone = -(1 << 30);

inline std::uint32_t firstThree(const quint8 *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}

inline std::uint64_t load64(const quint8 *p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline std::uint32_t hashAt(const quint8 *p)
{
    return (firstThree(p) * 2654435761u) >> (32 - kHashBits);
}

// Length of the common prefix of a and b, at most `limit` bytes.
inline int commonLength(const quint8 *a, const quint8 *b, int limit)
{
    int n = 0;
    while (n + 8 <= limit) {
        const std::uint64_t diff = load64(a + n) ^ load64(b + n);
        if (diff != 0)
            return n + (__builtin_ctzll(diff) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

class Writer final
{
public:
    Writer(const quint8 *data, qsizetype size)
        : m_data(data)
        , m_size(size)
    {
    }

    BitWriter &bits() { return m_bits; }

    // Writes the final blocks so that the last one is long enough for
    // every reader; false when that cannot be done.
    bool finish(Lh5Block pending, Lh5Block last);

private:
    // Bytes from the last block's first byte through the padding.
    qint64 lastBlockBytes(qint64 startBit) const
    {
        return (m_bits.bitCount() + 7) / 8 - startBit / 8;
    }
    bool writeEndingWith(const Lh5Block *before, Lh5Block &last);

    const quint8 *m_data;
    qsizetype m_size;
    BitWriter m_bits;
};

bool Writer::writeEndingWith(const Lh5Block *before, Lh5Block &last)
{
    const BitWriter::Mark start = m_bits.mark();
    if (before)
        before->write(m_bits);
    const qint64 lastStart = m_bits.bitCount();
    last.write(m_bits);
    if (lastBlockBytes(lastStart) >= Lh5Encoder::kMinLastBlockBytes)
        return true;
    m_bits.rewind(start);
    return false;
}

bool Writer::finish(Lh5Block pending, Lh5Block last)
{
    if (last.isEmpty()) {
        last = std::move(pending);
        pending.clear();
    }
    if (last.isEmpty())
        return true;
    const Lh5Block *before = pending.isEmpty() ? nullptr : &pending;
    if (writeEndingWith(before, last))
        return true;

    // A short tail: move codes over from the block before it.
    if (before) {
        if (pending.codeCount() + last.codeCount() <= Lh5Block::kMaxCodes - 2) {
            pending.append(last);
            last = std::move(pending);
            pending.clear();
            before = nullptr;
        } else {
            pending.append(last);
            last = pending.splitAt(pending.codeCount() / 2);
        }
        if (writeEndingWith(before, last))
            return true;
    }

    // Still short means every code of it is one and the same match (so it
    // costs no bits): cut the last match so that a second symbol appears.
    if (last.isSingleCode() && last.breakLastMatch(m_data + m_size))
        return writeEndingWith(before, last);
    return false;
}

} // namespace

Lh5Encoder::Lh5Encoder()
    : Lh5Encoder(Settings())
{
}

Lh5Encoder::Lh5Encoder(const Settings &settings)
    : m_settings(settings)
{
    m_settings.blockCodes = std::clamp(m_settings.blockCodes, 1, Lh5Block::kMaxCodes);
    m_settings.chainLimit = std::max(m_settings.chainLimit, 0);
    m_settings.niceLength = std::clamp(m_settings.niceLength, Lh5Block::kMinMatch, Lh5Block::kMaxMatch);
}

Lh5Encoder::Result Lh5Encoder::encode(QByteArrayView input, const Progress &progress) const
{
    Result result;
    const auto *data = reinterpret_cast<const quint8 *>(input.data());
    const qsizetype size = input.size();
    if (size == 0)
        return result;

    const int blockCodes = m_settings.blockCodes;
    const int chainLimit = m_settings.chainLimit;
    const int niceLength = m_settings.niceLength;
    const int lazyLimit = m_settings.lazyLimit;
    const int farMinimum = m_settings.farMinimumMatch;

    auto head = std::make_unique<std::int32_t[]>(kHashSize);
    std::fill_n(head.get(), kHashSize, kNone);
    auto chain = std::make_unique<std::int32_t[]>(kChainSize);

    // Positions whose three bytes can be hashed: all but the last two.
    const qsizetype hashable = size - 2;
    auto insert = [&](qsizetype pos) {
        const std::uint32_t h = hashAt(data + pos);
        chain[pos & kChainMask] = head[h];
        head[h] = std::int32_t(pos);
    };

    // The longest match at pos that beats `shorter`, searched among the
    // places already inserted (pos itself included, so start one back).
    auto longestMatch = [&](qsizetype pos, int shorter, int *distance) {
        const int limit = int(std::min<qsizetype>(Lh5Block::kMaxMatch, size - pos));
        int best = std::max(shorter, Lh5Block::kMinMatch - 1);
        if (limit <= best)
            return 0;
        const quint8 *here = data + pos;
        const qsizetype oldest = pos - kWindow;
        qsizetype candidate = chain[pos & kChainMask];
        int tries = chainLimit;
        int found = 0;
        const std::uint32_t first = firstThree(here);
        while (candidate >= oldest && tries-- > 0) {
            const quint8 *there = data + candidate;
            if (there[best] == here[best] && firstThree(there) == first) {
                const int len = 3 + commonLength(there + 3, here + 3, limit - 3);
                if (len > best) {
                    best = len;
                    found = len;
                    *distance = int(pos - candidate);
                    if (len >= niceLength || len == limit)
                        break;
                }
            }
            candidate = chain[candidate & kChainMask];
        }
        return found;
    };

    Writer writer(data, size);
    Lh5Block pending;
    Lh5Block current;
    bool cancelled = false;
    auto blockFull = [&](qsizetype donePos) {
        if (!pending.isEmpty())
            pending.write(writer.bits());
        std::swap(pending, current);
        current.clear();
        if (progress && !progress(donePos))
            cancelled = true;
    };

    // Lazy evaluation: a match found at pos is held back one byte; if the
    // next byte starts a longer one, pos goes out as a literal instead.
    bool held = false;
    int heldLength = 0;
    int heldDistance = 0;
    qsizetype pos = 0;
    while (pos < size) {
        int length = 0;
        int distance = 0;
        if (pos < hashable) {
            insert(pos);
            if (chainLimit > 0 && (!held || heldLength < lazyLimit)) {
                length = longestMatch(pos, held ? heldLength : 0, &distance);
                if (length == Lh5Block::kMinMatch && distance > farMinimum)
                    length = 0;
            }
        }
        if (held && heldLength >= Lh5Block::kMinMatch && length <= heldLength) {
            current.addMatch(heldLength, heldDistance);
            const qsizetype end = pos - 1 + heldLength;
            for (qsizetype q = pos + 1; q < end && q < hashable; ++q)
                insert(q);
            pos = end;
            held = false;
        } else {
            if (held)
                current.addLiteral(data[pos - 1]);
            held = true;
            heldLength = length;
            heldDistance = distance;
            ++pos;
        }
        if (current.codeCount() >= blockCodes) {
            blockFull(held ? pos - 1 : pos);
            if (cancelled) {
                result.outcome = Outcome::Cancelled;
                return result;
            }
        }
    }
    if (held)
        current.addLiteral(data[size - 1]);

    if (!writer.finish(std::move(pending), std::move(current))) {
        result.outcome = Outcome::Unsuitable;
        return result;
    }
    result.packed = writer.bits().take();
    if (progress && !progress(size))
        result.outcome = Outcome::Cancelled;
    return result;
}
