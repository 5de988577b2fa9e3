/*
 * Keeps one block's codes and their counts in step while blocks are joined, split or altered, then
 * writes the block as bits. m_symbols has one entry per code, while m_positions has one per match,
 * so code that walks the symbols must count the matches to find the right position. The count
 * arrays mirror both lists, and write() builds its Huffman codes from them alone, so an edit to
 * the lists has to change the counts too. write() sends the number of codes, the T table that
 * codes the C lengths, the C lengths, the P table and last the codes themselves.
 */
#include "archive/Lh5Block.h"

#include "archive/BitWriter.h"
#include "archive/HuffmanCode.h"

#include <algorithm>
#include <functional>

namespace Quillory {

namespace {

constexpr int TableSymbols = 19; // NT
// These widths carry both a table's count of lengths and the lone symbol of its one-symbol form,
// so each must hold its whole alphabet: 5 bits reach 31 for 19 symbols, 9 reach 511 for 510, 4
// reach 15 for 14.
constexpr int TableBits = 5; // TBIT
constexpr int CharBits = 9; // CBIT
constexpr int PositionBits = 4; // PBIT for -lh5-
constexpr int MaxCodeLength = 16;

// `only` ends up as the highest used symbol, so it names the sole one just when the result is 1.
// With no used symbol it is left as the caller set it.
int usedSymbols(std::span<const quint32> counts, int *only)
{
    int used = 0;
    for (std::size_t s = 0; s < counts.size(); ++s) {
        if (counts[s] > 0) {
            ++used;
            *only = int(s);
        }
    }
    return used;
}

// Zeros after the last used symbol are not sent. The result is 0 when no symbol has a length.
int trimmedCount(std::span<const quint8> lengths)
{
    int n = int(lengths.size());
    while (n > 0 && lengths[n - 1] == 0)
        --n;
    return n;
}

} // namespace

void Lh5Block::clear()
{
    // Clearing a vector keeps its capacity, so a block that is filled again can reuse the memory.
    m_symbols.clear();
    m_positions.clear();
    m_charCounts.fill(0);
    m_positionCounts.fill(0);
}

void Lh5Block::append(const Lh5Block &other)
{
    m_symbols.insert(m_symbols.end(), other.m_symbols.begin(), other.m_symbols.end());
    m_positions.insert(m_positions.end(), other.m_positions.begin(), other.m_positions.end());
    for (int s = 0; s < CharSymbols; ++s)
        m_charCounts[s] += other.m_charCounts[s];
    for (int s = 0; s < PositionSymbols; ++s)
        m_positionCounts[s] += other.m_positionCounts[s];
}

// Needs 0 <= index <= codeCount(). The counts are moved over first, as the loops still read the
// tail that the resizes cut off.
Lh5Block Lh5Block::splitAt(int index)
{
    Lh5Block rest;
    std::size_t matchesBefore = 0;
    for (int i = 0; i < index; ++i)
        matchesBefore += m_symbols[i] >= 256;
    for (std::size_t i = index; i < m_symbols.size(); ++i) {
        const quint16 symbol = m_symbols[i];
        ++rest.m_charCounts[symbol];
        --m_charCounts[symbol];
    }
    for (std::size_t i = matchesBefore; i < m_positions.size(); ++i) {
        const int slot = int(std::bit_width(m_positions[i]));
        ++rest.m_positionCounts[slot];
        --m_positionCounts[slot];
    }
    rest.m_symbols.assign(m_symbols.begin() + index, m_symbols.end());
    rest.m_positions.assign(m_positions.begin() + qsizetype(matchesBefore), m_positions.end());
    m_symbols.resize(index);
    m_positions.resize(matchesBefore);
    return rest;
}

bool Lh5Block::isSingleCode() const
{
    int only = 0;
    if (usedSymbols(m_charCounts, &only) != 1)
        return false;
    // Compares the positions, not their slot counts: distances 5 and 6 share slot 3 but differ in
    // their extra bits. Without matches the list is empty and the test holds.
    return std::adjacent_find(m_positions.begin(), m_positions.end(), std::not_equal_to<>()) == m_positions.end();
}

bool Lh5Block::breakLastMatch(const quint8 *end)
{
    // Three literals in place of one match add two codes, so room for that worst case is asked for
    // before anything changes.
    if (m_symbols.empty() || m_symbols.back() < 256 || codeCount() + 2 > MaxCodes)
        return false;
    const int length = m_symbols.back() - 253;
    const int distance = m_positions.back() + 1;
    --m_charCounts[m_symbols.back()];
    --m_positionCounts[std::bit_width(m_positions.back())];
    m_symbols.pop_back();
    m_positions.pop_back();
    const quint8 *tail = end - length;
    // A match of 10 becomes one of 9 at the same distance plus the literal tail[9]. A match of 3
    // cannot shrink, as MinMatch is the shortest there is.
    if (length > MinMatch) {
        addMatch(length - 1, distance);
        addLiteral(tail[length - 1]);
    } else {
        for (int i = 0; i < length; ++i)
            addLiteral(tail[i]);
    }
    return true;
}

void Lh5Block::writeSmallLengths(BitWriter &out, std::span<const quint8> lengths, int countBits, bool skipAfterThird)
{
    const int n = trimmedCount(lengths);
    out.put(quint32(n), countBits);
    for (int i = 0; i < n; ++i) {
        const int len = lengths[i];
        if (len <= 6) {
            out.put(quint32(len), 3);
        } else {
            // 111, then one 1 for each step past 7, then a closing 0
            out.put(7, 3);
            // Length 7 adds a single 0, length 9 adds 110.
            out.put(((1u << (len - 7)) - 1) << 1, len - 6);
        }
        // The two-bit field follows whenever a third length is sent, even if no zeros come after
        // it, because the reader expects it there.
        if (skipAfterThird && i == 2) {
            int zeros = 0;
            while (zeros < 3 && i + 1 + zeros < n && lengths[i + 1 + zeros] == 0)
                ++zeros;
            out.put(quint32(zeros), 2);
            i += zeros;
        }
    }
}

// The tables live on the stack: a block is written for every member, and
// most members are a single small block.
void Lh5Block::write(BitWriter &out) const
{
    Q_ASSERT(!m_symbols.empty() && m_symbols.size() <= std::size_t(MaxCodes));
    out.put(quint32(m_symbols.size()), 16);

    std::array<quint8, CharSymbols> charLengths{};
    std::array<quint16, CharSymbols> charCodes{};
    int onlyChar = 0;
    // In this form charLengths stays all zero, so the loop at the end writes no bits for the
    // symbols themselves.
    if (usedSymbols(m_charCounts, &onlyChar) == 1) {
        // One symbol: an empty T table, then the symbol itself.
        out.put(0, TableBits);
        out.put(0, TableBits);
        out.put(0, CharBits);
        out.put(quint32(onlyChar), CharBits);
    } else {
        HuffmanCode::lengths(m_charCounts, MaxCodeLength, charLengths);
        HuffmanCode::codes(charLengths, charCodes);
        const int n = trimmedCount(charLengths);

        // The C lengths as T items: runs of zeros shortened, a length L
        // sent as item L + 2. At most one item per length.
        struct Item
        {
            quint8 symbol;
            quint8 extraBits;
            quint16 extra;
        };
        std::array<Item, CharSymbols> items;
        int itemCount = 0;
        std::array<quint32, TableSymbols> tableCounts{};
        auto add = [&](int symbol, int extraBits, int extra) {
            items[itemCount++] = {quint8(symbol), quint8(extraBits), quint16(extra)};
            ++tableCounts[symbol];
        };
        for (int i = 0; i < n;) {
            if (charLengths[i] != 0) {
                // The longest length, 16, becomes item 18, the last of the 19 T symbols. Items 0
                // to 2 are kept for zeros.
                add(charLengths[i] + 2, 0, 0);
                ++i;
                continue;
            }
            int run = 0;
            while (i + run < n && charLengths[i + run] == 0)
                ++run;
            i += run;
            if (run <= 2) {
                for (int k = 0; k < run; ++k)
                    add(0, 0, 0);
            } else if (run <= 18) {
                // Four bits hold 0 to 15, for runs of 3 to 18.
                add(1, 4, run - 3);
            } else if (run == 19) {
                // Item 1 ends at 18 zeros and item 2 starts at 20, so 19 goes out as one zero and
                // a run of 18.
                add(0, 0, 0);
                add(1, 4, 15);
            } else {
                // The last length sent is never zero, so a run has at most 509 zeros and run - 20
                // fits in nine bits.
                add(2, CharBits, run - 20);
            }
        }

        int onlyTable = 0;
        std::array<quint8, TableSymbols> tableLengths{};
        std::array<quint16, TableSymbols> tableCodes{};
        // Happens when all the C lengths give the same item, such as 256 symbols of length 8,
        // which are all item 10. The items then take no bits, as tableLengths stays zero.
        if (usedSymbols(tableCounts, &onlyTable) == 1) {
            out.put(0, TableBits);
            out.put(quint32(onlyTable), TableBits);
        } else {
            HuffmanCode::lengths(tableCounts, MaxCodeLength, tableLengths);
            HuffmanCode::codes(tableLengths, tableCodes);
            writeSmallLengths(out, tableLengths, TableBits, true);
        }
        // At least two symbols are used here, so n is never 0, the value that marks the one-symbol
        // form.
        out.put(quint32(n), CharBits);
        for (int k = 0; k < itemCount; ++k) {
            const Item &item = items[k];
            out.put(tableCodes[item.symbol], tableLengths[item.symbol]);
            if (item.extraBits)
                out.put(item.extra, item.extraBits);
        }
    }

    std::array<quint8, PositionSymbols> positionLengths{};
    std::array<quint16, PositionSymbols> positionCodes{};
    int onlyPosition = 0;
    const int usedPositions = usedSymbols(m_positionCounts, &onlyPosition);
    if (usedPositions <= 1) {
        // No matches at all: still a table, of the one symbol 0.
        out.put(0, PositionBits);
        out.put(quint32(usedPositions == 1 ? onlyPosition : 0), PositionBits);
    } else {
        HuffmanCode::lengths(m_positionCounts, MaxCodeLength, positionLengths);
        HuffmanCode::codes(positionLengths, positionCodes);
        writeSmallLengths(out, positionLengths, PositionBits, false);
    }

    std::size_t match = 0;
    for (const quint16 symbol : m_symbols) {
        out.put(charCodes[symbol], charLengths[symbol]);
        if (symbol >= 256) {
            const unsigned p = m_positions[match++];
            const int slot = int(std::bit_width(p));
            // The slot is the bit width of distance - 1, so its top bit is known and only the bits
            // below it follow. Distance 100 gives p = 99 and slot 7, then 35 in six bits. Slots 0
            // and 1 stand for distances 1 and 2 and need no more.
            out.put(positionCodes[slot], positionLengths[slot]);
            if (slot >= 2)
                out.put(p & ((1u << (slot - 1)) - 1), slot - 1);
        }
    }
}

} // namespace Quillory
