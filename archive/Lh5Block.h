#pragma once

#include <QtGlobal>

#include <array>
#include <bit>
#include <span>
#include <vector>

namespace Quillory {

class BitWriter;

// One -lh5- block before it is coded: the literals and matches in the
// order they were found, with the symbol counts its Huffman tables are
// built from.
class Lh5Block final
{
public:
    static constexpr int MinMatch = 3;
    static constexpr int MaxMatch = 256;
    static constexpr int MaxCodes = 65535;
    static constexpr int CharSymbols = 510; // NC: 256 literals + 254 lengths
    static constexpr int PositionSymbols = 14; // NP: bit lengths of distance - 1

    void addLiteral(quint8 byte)
    {
        m_symbols.push_back(byte);
        ++m_charCounts[byte];
    }

    // distance 1..8192
    void addMatch(int length, int distance)
    {
        const unsigned symbol = unsigned(length + 253);
        const unsigned p = unsigned(distance - 1);
        m_symbols.push_back(quint16(symbol));
        m_positions.push_back(quint16(p));
        ++m_charCounts[symbol];
        ++m_positionCounts[std::bit_width(p)];
    }

    int codeCount() const { return int(m_symbols.size()); }
    const std::array<quint32, CharSymbols> &charCounts() const { return m_charCounts; }
    const std::array<quint32, PositionSymbols> &positionCounts() const { return m_positionCounts; }
    bool isEmpty() const { return m_symbols.empty(); }
    void clear();

    // Appends the codes of `other` after this block's.
    void append(const Lh5Block &other);
    // Splits off the codes from `index` on into a block of their own.
    Lh5Block splitAt(int index);

    // True when every code is the same symbol (and every match the same
    // distance): each code then costs no bits at all.
    bool isSingleCode() const;
    // Rewrites the last code, a match, as a shorter match plus a literal
    // (or as three literals), so that the block uses more than one symbol.
    // `end` points just past the bytes that match stands for. Returns false
    // when the last code is no match or the block has no room.
    bool breakLastMatch(const quint8 *end);

    void write(BitWriter &out) const;

private:
    static void writeSmallLengths(BitWriter &out, std::span<const quint8> lengths, int countBits, bool skipAfterThird);

    std::vector<quint16> m_symbols;
    std::vector<quint16> m_positions;
    std::array<quint32, CharSymbols> m_charCounts{};
    std::array<quint32, PositionSymbols> m_positionCounts{};
};

} // namespace Quillory
