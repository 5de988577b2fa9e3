#include "archive/Lh5Decoder.h"

#include "archive/Lh5Block.h"
#include "archive/Lh5Encoder.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace Quillory {

namespace {

constexpr int TableSymbols = 19; // NT
constexpr int TableBits = 5; // TBIT
constexpr int CharBits = 9; // CBIT
constexpr int PositionBits = 4; // PBIT for -lh5-
constexpr int MaxLength = 16;

// Where the packed bytes come from: the caller's parts, one after another,
// and how many bits were made up past their end.
struct Parts
{
    explicit Parts(const Lh5Decoder::Input &input)
        : input(input)
    {
    }

    const Lh5Decoder::Input &input;
    const std::uint8_t *partStart = nullptr;
    qint64 bytesBefore = 0; // in the parts before the one in hand
    qint64 zeroBits = 0;
    bool finished = false;
};

// Bits most significant first, from input that comes in parts. Past the
// end it reads zeros and counts them, so a stream that needed them is
// known to be short. ensure() before up to 48 bits of peek() and skip():
// one code with its position and extra bits.
//
// ensure() tops the buffer up whether it needs it or not: a test of how
// many bits are left would go one way or the other at random, and a CPU
// that guesses wrong pays more for it than for the few instructions.
class BitReader final
{
public:
    explicit BitReader(Parts &parts)
        : m_parts(&parts)
    {
        refillSlowly();
    }

    Q_ALWAYS_INLINE void ensure()
    {
        if (m_end - m_at >= 8) [[likely]] {
            // As many whole bytes as fit; the bits of the next byte that
            // slip in are the ones it will put there again.
            m_buffer |= qFromBigEndian<quint64>(m_at) >> m_available;
            m_at += (63 - m_available) >> 3;
            m_available |= 56;
            return;
        }
        refillSlowly();
    }
    // The next `count` bits (1 <= count <= 16) without taking them.
    Q_ALWAYS_INLINE std::uint32_t peek(int count) const { return std::uint32_t(m_buffer >> (64 - count)); }
    Q_ALWAYS_INLINE void skip(int count)
    {
        m_buffer <<= count;
        m_available -= count;
    }
    // For the tables, where speed matters less: ensure() included.
    std::uint32_t take(int count)
    {
        if (count == 0)
            return 0;
        ensure();
        const std::uint32_t value = peek(count);
        skip(count);
        return value;
    }

    // Bits taken so far, and whether any of them lay past the end.
    qint64 consumed() const { return realBits() + m_parts->zeroBits - m_available; }
    bool overran() const { return m_parts->zeroBits > m_available; }

    // After the last code: only zero padding up to the byte's end may
    // follow, and no further byte.
    bool atCleanEnd()
    {
        if (overran())
            return false;
        const qint64 rest = m_available - m_parts->zeroBits;
        if (rest >= 8 || (rest > 0 && peek(int(rest)) != 0))
            return false;
        return m_at == m_end && !nextPart();
    }

private:
    qint64 realBits() const { return 8 * (m_parts->bytesBefore + (m_at - m_parts->partStart)); }

    bool nextPart()
    {
        while (m_at == m_end) {
            if (m_parts->finished)
                return false;
            const QByteArrayView part = m_parts->input();
            if (part.isEmpty()) {
                m_parts->finished = true;
                return false;
            }
            m_parts->bytesBefore += m_end - m_parts->partStart;
            m_at = reinterpret_cast<const std::uint8_t *>(part.data());
            m_end = m_at + part.size();
            m_parts->partStart = m_at;
        }
        return true;
    }

    // Byte by byte, across parts and past the end; to 49-56 bits, so that
    // the buffer never holds 64 (a shift by 64 is undefined).
    Q_NEVER_INLINE void refillSlowly()
    {
        while (m_available <= 48) {
            std::uint8_t byte = 0;
            if (m_at != m_end || nextPart())
                byte = *m_at++;
            else
                m_parts->zeroBits += 8;
            m_buffer |= std::uint64_t(byte) << (56 - m_available);
            m_available += 8;
        }
    }

    Parts *m_parts;
    const std::uint8_t *m_at = nullptr;
    const std::uint8_t *m_end = nullptr;
    std::uint64_t m_buffer = 0;
    int m_available = 0;
};

// The lengths of a code as a table sends them: the symbols that have a
// code, in order, and how many codes there are of each length. Only these
// are gone through again: most of the 510 symbols of a small member's
// table have no code.
template<int Symbols>
struct CodeLengths
{
    void add(int symbol, int length)
    {
        symbols[std::size_t(used)] = quint16(symbol);
        lengths[std::size_t(used)] = quint8(length);
        ++used;
        ++perLength[std::size_t(length)];
    }

    std::array<quint16, Symbols> symbols;
    std::array<quint8, Symbols> lengths;
    int used = 0;
    std::array<int, MaxLength + 1> perLength{};
};

// A canonical Huffman code read back from its lengths: a table on the
// first bits, as many as the longest code has up to MaxFastBits, and a
// walk by length for longer codes. The table is no larger than the code
// needs: a member of a kilobyte has short codes, and filling a table of
// 4096 entries for each would cost more than decoding it.
template<int Symbols, int MaxFastBits>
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
    bool setLengths(const CodeLengths<Symbols> &given)
    {
        m_single = -1;
        const std::array<int, MaxLength + 1> &perLength = given.perLength;
        quint32 kraft = 0;
        int longest = 0;
        for (int len = 1; len <= MaxLength; ++len) {
            kraft += quint32(perLength[len]) << (MaxLength - len);
            if (perLength[len] > 0)
                longest = len;
        }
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
        for (int k = 0; k < given.used; ++k)
            m_sorted[fill[given.lengths[k]]++] = given.symbols[k];
        // Codes of up to m_fastBits bits fill the table from its start, in
        // code order; whatever is left belongs to longer codes.
        m_fastBits = std::min(longest, MaxFastBits);
        quint32 at = 0;
        for (int len = 1; len <= m_fastBits; ++len) {
            const quint32 span = 1u << (m_fastBits - len);
            for (int k = 0; k < perLength[len]; ++k) {
                const quint16 entry = quint16(m_sorted[m_offset[len] + k] << 5 | len);
                std::fill_n(m_fast.begin() + at, span, entry);
                at += span;
            }
        }
        std::fill(m_fast.begin() + at, m_fast.begin() + (1u << m_fastBits), quint16(0));
        return true;
    }

    int decode(BitReader &bits) const
    {
        if (m_single >= 0)
            return m_single;
        const quint16 entry = m_fast[bits.peek(m_fastBits)];
        if (entry != 0) {
            bits.skip(entry & 31);
            return entry >> 5;
        }
        const quint32 peeked = bits.peek(MaxLength);
        for (int len = m_fastBits + 1; len <= MaxLength; ++len) {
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
    int m_fastBits = 1;
    std::array<quint16, 1 << MaxFastBits> m_fast{};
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
    CodeLengths<Symbols> lengths;
    for (int i = 0; i < n;) {
        int len = int(bits.take(3));
        if (len == 7) {
            while (bits.take(1) == 1) {
                if (++len > MaxLength)
                    return false;
            }
        }
        if (len > 0)
            lengths.add(i, len);
        ++i;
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
    CodeLengths<Lh5Block::CharSymbols> lengths;
    for (int i = 0; i < n;) {
        bits.ensure();
        const int item = table.decode(bits);
        if (item < 0)
            return false;
        if (item > 2) {
            lengths.add(i++, item - 2);
            continue;
        }
        const int zeros = item == 0 ? 1 : item == 1 ? int(bits.take(4)) + 3 : int(bits.take(CharBits)) + 20;
        if (i + zeros > n)
            return false;
        i += zeros;
    }
    return !bits.overran() && code.setLengths(lengths);
}

// The unpacked bytes wrap around in two halves: one being filled, the
// other still holding the window the matches copy from. A half is handed
// on as soon as it is full.
constexpr qint64 Half = qint64(32) << 10;
constexpr qint64 WindowMask = 2 * Half - 1;
static_assert(Half >= Lh5MatchFinder::Window);

} // namespace

struct Lh5Decoder::State
{
    TableCode table;
    CharCode chars;
    PositionCode positions;
    std::unique_ptr<quint8[]> window{new quint8[std::size_t(2 * Half)]};
};

Lh5Decoder::Lh5Decoder()
    : m_state(std::make_unique<State>())
{
}

Lh5Decoder::~Lh5Decoder() = default;

bool Lh5Decoder::decode(const Input &input, qint64 size, const Output &output)
{
    Parts parts(input);
    BitReader bits(parts);
    if (size == 0)
        return bits.atCleanEnd();
    quint8 *const window = m_state->window.get();
    qint64 at = 0; // bytes made so far
    qint64 handed = 0; // bytes handed on so far
    auto handOn = [&]() {
        const qint64 from = handed;
        handed = at;
        return from == at
               || output(QByteArrayView(reinterpret_cast<const char *>(window + (from & WindowMask)), at - from));
    };
    qint64 nextHandOn = std::min(size, Half);

    qint64 lastBlockStart = 0;
    while (at < size) {
        lastBlockStart = bits.consumed();
        int codes = int(bits.take(16));
        if (codes == 0)
            return false;
        if (!readSmallLengths(bits, TableBits, true, m_state->table)
            || !readCharLengths(bits, m_state->table, m_state->chars)
            || !readSmallLengths(bits, PositionBits, false, m_state->positions))
            return false;
        for (; codes > 0; --codes) {
            if (at >= size)
                return false; // codes left over at the end
            bits.ensure();
            const int symbol = m_state->chars.decode(bits);
            if (symbol < 0)
                return false;
            if (symbol < 256) {
                window[at++ & WindowMask] = quint8(symbol);
            } else {
                const int length = symbol - 253;
                const int slot = m_state->positions.decode(bits);
                if (slot < 0)
                    return false;
                int distance = slot + 1;
                if (slot > 1) {
                    distance = int(1u << (slot - 1) | bits.peek(slot - 1)) + 1;
                    bits.skip(slot - 1);
                }
                if (distance > at || at + length > size)
                    return false;
                // Eight bytes at a time where they neither overlap nor
                // cross the end of the ring or a hand-on point; the few
                // bytes copied past the match are written over next.
                const qint64 to = at & WindowMask;
                if (distance >= 8 && to >= distance && to + length + 8 <= 2 * Half && at + length < nextHandOn) {
                    for (int i = 0; i < length; i += 8)
                        std::memcpy(window + to + i, window + to - distance + i, 8);
                    at += length;
                    continue;
                }
                // A hand-on point inside the match is met byte by byte.
                for (int i = 0; i < length; ++i) {
                    window[at & WindowMask] = window[(at - distance) & WindowMask];
                    if (++at == nextHandOn) {
                        if (!handOn())
                            return false;
                        nextHandOn = std::min(size, at + Half);
                    }
                }
                continue;
            }
            if (at == nextHandOn) {
                if (!handOn())
                    return false;
                nextHandOn = std::min(size, at + Half);
            }
        }
        if (bits.overran())
            return false;
    }
    const qint64 endBytes = (bits.consumed() + 7) / 8;
    if (endBytes - lastBlockStart / 8 < Lh5Encoder::MinLastBlockBytes)
        return false;
    return bits.atCleanEnd();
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

} // namespace Quillory
