#include "Lh5Decoder.h"

#include "Lh5Block.h"
#include "Lh5Encoder.h"

#include <array>
#include <cstdint>
#include <memory>

namespace {

constexpr int TableSymbols = 19; // NT
constexpr int TableBits = 5; // TBIT
constexpr int CharBits = 9; // CBIT
constexpr int PositionBits = 4; // PBIT for -lh5-
constexpr int MaxLength = 16;

// Bits most significant first, from input that comes in parts. Past the
// end it reads zeros and counts them, so a stream that needed them is
// known to be short.
class BitReader final
{
public:
    explicit BitReader(const Lh5Decoder::Input &input)
        : m_input(input)
    {
        refill();
    }

    // The next `count` bits (count <= 16) without taking them.
    std::uint32_t peek(int count) const { return std::uint32_t(m_buffer >> (64 - count)); }
    void skip(int count)
    {
        m_buffer <<= count;
        m_available -= count;
        m_consumed += count;
        if (m_available < 32)
            refill();
    }
    std::uint32_t take(int count)
    {
        if (count == 0)
            return 0;
        const std::uint32_t value = peek(count);
        skip(count);
        return value;
    }

    // Bits taken so far, and whether any of them lay past the end.
    qint64 consumed() const { return m_consumed; }
    bool overran() const { return m_consumed > m_realBits; }

    // After the last code: only zero padding up to the byte's end may
    // follow, and no further byte.
    bool atCleanEnd()
    {
        if (overran())
            return false;
        const qint64 rest = m_realBits - m_consumed;
        if (rest >= 8 || (rest > 0 && peek(int(rest)) != 0))
            return false;
        return !nextByte(nullptr);
    }

private:
    bool nextByte(std::uint8_t *byte)
    {
        while (m_at == m_end) {
            if (m_finished)
                return false;
            const QByteArrayView part = m_input();
            if (part.isEmpty()) {
                m_finished = true;
                return false;
            }
            m_at = reinterpret_cast<const std::uint8_t *>(part.data());
            m_end = m_at + part.size();
        }
        if (byte)
            *byte = *m_at++;
        return true;
    }

    void refill()
    {
        while (m_available <= 56) {
            std::uint8_t byte = 0;
            if (nextByte(&byte))
                m_realBits += 8;
            m_buffer |= std::uint64_t(byte) << (56 - m_available);
            m_available += 8;
        }
    }

    const Lh5Decoder::Input &m_input;
    const std::uint8_t *m_at = nullptr;
    const std::uint8_t *m_end = nullptr;
    bool m_finished = false;
    std::uint64_t m_buffer = 0;
    int m_available = 0;
    qint64 m_consumed = 0;
    qint64 m_realBits = 0; // bits the input really held, read so far
};

// A canonical Huffman code read back from its lengths: a table on the
// first FastBits bits, and a walk by length for the longer codes.
template<int Symbols, int FastBits>
class DecodeTable final
{
public:
    // The one-symbol form: every code is `symbol`, with no bits.
    bool setSingle(int symbol)
    {
        if (symbol >= Symbols)
            return false;
        m_single = symbol;
        return true;
    }

    // False when the lengths make no complete code.
    bool setLengths(const std::array<quint8, Symbols> &lengths)
    {
        m_single = -1;
        std::array<int, MaxLength + 1> perLength{};
        for (quint8 len : lengths)
            ++perLength[len];
        perLength[0] = 0;
        quint32 kraft = 0;
        for (int len = 1; len <= MaxLength; ++len)
            kraft += quint32(perLength[len]) << (MaxLength - len);
        if (kraft != (1u << MaxLength))
            return false;

        quint32 code = 0;
        int index = 0;
        for (int len = 1; len <= MaxLength; ++len) {
            m_first[len] = code;
            m_offset[len] = index;
            m_count[len] = perLength[len];
            index += perLength[len];
            code = (code + perLength[len]) << 1;
        }
        std::array<int, MaxLength + 1> fill = m_offset;
        for (int s = 0; s < Symbols; ++s) {
            if (lengths[s] > 0)
                m_sorted[fill[lengths[s]]++] = quint16(s);
        }
        m_fast.fill(0);
        for (int len = 1; len <= FastBits; ++len) {
            for (int k = 0; k < perLength[len]; ++k) {
                const quint32 first = (m_first[len] + quint32(k)) << (FastBits - len);
                const quint16 entry = quint16(m_sorted[m_offset[len] + k] << 5 | len);
                for (quint32 j = 0; j < (1u << (FastBits - len)); ++j)
                    m_fast[first + j] = entry;
            }
        }
        return true;
    }

    int decode(BitReader &bits) const
    {
        if (m_single >= 0)
            return m_single;
        const quint16 entry = m_fast[bits.peek(FastBits)];
        if (entry != 0) {
            bits.skip(entry & 31);
            return entry >> 5;
        }
        const quint32 peeked = bits.peek(MaxLength);
        for (int len = FastBits + 1; len <= MaxLength; ++len) {
            const quint32 code = peeked >> (MaxLength - len);
            if (code - m_first[len] < quint32(m_count[len])) {
                bits.skip(len);
                return m_sorted[m_offset[len] + int(code - m_first[len])];
            }
        }
        return -1; // cannot happen for a complete code
    }

private:
    int m_single = -1;
    std::array<quint16, 1 << FastBits> m_fast{};
    std::array<quint32, MaxLength + 1> m_first{};
    std::array<int, MaxLength + 1> m_offset{};
    std::array<int, MaxLength + 1> m_count{};
    std::array<quint16, Symbols> m_sorted{};
};

using TableCode = DecodeTable<TableSymbols, 8>;
using CharCode = DecodeTable<Lh5Block::CharSymbols, 12>;
using PositionCode = DecodeTable<Lh5Block::PositionSymbols, 8>;

// The T or P lengths: 0-6 in three bits, longer ones as 7 and a run of
// ones; the T table has a two-bit count of zeros after its third length.
template<int Symbols, int FastBits>
bool readSmallLengths(BitReader &bits, int countBits, bool skipAfterThird, DecodeTable<Symbols, FastBits> &code)
{
    const int n = int(bits.take(countBits));
    if (n == 0)
        return code.setSingle(int(bits.take(countBits)));
    if (n > Symbols)
        return false;
    std::array<quint8, Symbols> lengths{};
    for (int i = 0; i < n;) {
        int len = int(bits.take(3));
        if (len == 7) {
            while (bits.take(1) == 1) {
                if (++len > MaxLength)
                    return false;
            }
        }
        lengths[i++] = quint8(len);
        if (skipAfterThird && i == 3) {
            const int zeros = int(bits.take(2));
            if (i + zeros > n)
                return false;
            i += zeros;
        }
    }
    return !bits.overran() && code.setLengths(lengths);
}

bool readCharLengths(BitReader &bits, const TableCode &table, CharCode &code)
{
    const int n = int(bits.take(CharBits));
    if (n == 0)
        return code.setSingle(int(bits.take(CharBits)));
    if (n > Lh5Block::CharSymbols)
        return false;
    std::array<quint8, Lh5Block::CharSymbols> lengths{};
    for (int i = 0; i < n;) {
        const int item = table.decode(bits);
        if (item < 0)
            return false;
        if (item > 2) {
            lengths[i++] = quint8(item - 2);
            continue;
        }
        const int zeros = item == 0 ? 1 : item == 1 ? int(bits.take(4)) + 3 : int(bits.take(CharBits)) + 20;
        if (i + zeros > n)
            return false;
        i += zeros;
    }
    return !bits.overran() && code.setLengths(lengths);
}

// The unpacked bytes: the window the matches copy from, handed on in
// halves as it fills.
class Window final
{
public:
    explicit Window(const Lh5Decoder::Output &output)
        : m_output(output)
    {
    }

    bool put(quint8 byte)
    {
        m_bytes[m_at++ & Mask] = byte;
        return (m_at & (Half - 1)) != 0 || flush();
    }
    bool copy(int distance, int length)
    {
        for (int i = 0; i < length; ++i) {
            if (!put(m_bytes[(m_at - distance) & Mask]))
                return false;
        }
        return true;
    }
    qint64 size() const { return m_at; }

    // Hands on what has not been handed on yet.
    bool flush()
    {
        const qint64 from = m_handed;
        m_handed = m_at;
        if (from == m_at)
            return true;
        const auto *start = reinterpret_cast<const char *>(m_bytes.get() + (from & Mask));
        return m_output(QByteArrayView(start, m_at - from));
    }

private:
    // Two halves: one being filled, the other still holding the window.
    static constexpr qint64 Half = qint64(32) << 10;
    static constexpr qint64 Mask = 2 * Half - 1;
    static_assert(Half >= Lh5MatchFinder::Window);

    const Lh5Decoder::Output &m_output;
    std::unique_ptr<quint8[]> m_bytes = std::make_unique<quint8[]>(2 * Half);
    qint64 m_at = 0;
    qint64 m_handed = 0;
};

} // namespace

bool Lh5Decoder::decode(const Input &input, qint64 size, const Output &output)
{
    BitReader bits(input);
    if (size == 0)
        return bits.atCleanEnd();
    Window window(output);
    auto table = std::make_unique<TableCode>();
    auto chars = std::make_unique<CharCode>();
    auto positions = std::make_unique<PositionCode>();
    qint64 lastBlockStart = 0;
    while (window.size() < size) {
        lastBlockStart = bits.consumed();
        int codes = int(bits.take(16));
        if (codes == 0)
            return false;
        if (!readSmallLengths(bits, TableBits, true, *table) || !readCharLengths(bits, *table, *chars)
            || !readSmallLengths(bits, PositionBits, false, *positions))
            return false;
        for (; codes > 0; --codes) {
            if (window.size() >= size)
                return false; // codes left over at the end
            const int symbol = chars->decode(bits);
            if (symbol < 0)
                return false;
            if (symbol < 256) {
                if (!window.put(quint8(symbol)))
                    return false;
                continue;
            }
            const int length = symbol - 253;
            const int slot = positions->decode(bits);
            if (slot < 0)
                return false;
            const int distance = (slot <= 1 ? slot : int(1u << (slot - 1) | bits.take(slot - 1))) + 1;
            if (distance > window.size() || window.size() + length > size)
                return false;
            if (!window.copy(distance, length))
                return false;
        }
        if (bits.overran())
            return false;
    }
    const qint64 endBytes = (bits.consumed() + 7) / 8;
    if (endBytes - lastBlockStart / 8 < Lh5Encoder::MinLastBlockBytes)
        return false;
    return bits.atCleanEnd() && window.flush();
}

bool Lh5Decoder::decode(QByteArrayView packed, qint64 size, const Output &output)
{
    bool given = false;
    return decode(
        [&]() {
            if (given)
                return QByteArrayView();
            given = true;
            return packed;
        },
        size, output);
}
