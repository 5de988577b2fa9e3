#pragma once

#include "archive/Lh5Block.h"

#include <array>
#include <bit>

namespace Quillory {

// What a code is likely to cost in the block being built, in 1/16 bits,
// taken from the Huffman tables of the block before. The parser uses it
// to leave out matches that cost more than the literals they replace and
// to choose between a match and the one that starts a byte later.
class Lh5Costs final
{
public:
    static constexpr int Scale = 16;

    Lh5Costs();

    void learn(const Lh5Block &block);

    int match(int length, int distance) const
    {
        const int slot = int(std::bit_width(unsigned(distance - 1)));
        return m_char[253 + length] + m_position[slot] + (slot > 1 ? (slot - 1) * Scale : 0);
    }

    // The literals for `length` bytes: summed over the first bytes, the
    // rest estimated at the same rate (long matches pay either way).
    int literals(const quint8 *bytes, int length) const
    {
        constexpr int Exact = 16;
        const int exact = length < Exact ? length : Exact;
        int sum = 0;
        for (int i = 0; i < exact; ++i)
            sum += m_char[bytes[i]];
        return length <= Exact ? sum : sum * length / Exact;
    }

    // The same from the average literal alone, for the inner search loop.
    int averageLiterals(int length) const { return m_averageLiteral * length; }

private:
    std::array<int, Lh5Block::CharSymbols> m_char{};
    std::array<int, Lh5Block::PositionSymbols> m_position{};
    int m_averageLiteral = 8 * Scale;
};

} // namespace Quillory
