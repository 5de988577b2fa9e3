#include "archive/Lh5Costs.h"

#include "archive/HuffmanCode.h"

#include <algorithm>

namespace Quillory {

namespace {

// Lengths of a code for `counts`; a symbol the block did not use is
// priced a little above the longest code it did use.
template<std::size_t N>
void price(const std::array<quint32, N> &counts, std::array<int, N> &cost)
{
    int used = 0;
    for (quint32 c : counts)
        used += c > 0;
    if (used < 2) {
        for (std::size_t s = 0; s < N; ++s)
            cost[s] = (counts[s] > 0 ? 1 : 12) * Lh5Costs::Scale;
        return;
    }
    const std::vector<quint8> lengths = HuffmanCode::lengths(counts, 16);
    const int longest = *std::max_element(lengths.begin(), lengths.end());
    for (std::size_t s = 0; s < N; ++s)
        cost[s] = (lengths[s] > 0 ? lengths[s] : std::min(longest + 2, 18)) * Lh5Costs::Scale;
}

} // namespace

Lh5Costs::Lh5Costs()
{
    // Before the first block: plain bytes, and matches as a middling code.
    std::fill(m_char.begin(), m_char.begin() + 256, 8 * Scale);
    for (int length = Lh5Block::MinMatch; length <= Lh5Block::MaxMatch; ++length)
        m_char[253 + length] = (length < 8 ? 5 + length / 2 : 10) * Scale;
    for (int slot = 0; slot < Lh5Block::PositionSymbols; ++slot)
        m_position[slot] = 4 * Scale;
}

void Lh5Costs::learn(const Lh5Block &block)
{
    price(block.charCounts(), m_char);
    price(block.positionCounts(), m_position);
    quint64 literals = 0;
    quint64 bits = 0;
    for (int b = 0; b < 256; ++b) {
        literals += block.charCounts()[b];
        bits += quint64(block.charCounts()[b]) * m_char[b];
    }
    m_averageLiteral = literals > 0 ? int(bits / literals) : 8 * Scale;
}

} // namespace Quillory
