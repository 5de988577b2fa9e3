#include "archive/HuffmanCode.h"

#include <algorithm>
#include <array>

namespace Quillory {

void HuffmanCode::lengths(std::span<const quint32> counts, int maxLength, std::span<quint8> result)
{
    Q_ASSERT(counts.size() <= std::size_t(MaxSymbols) && result.size() == counts.size());
    Q_ASSERT(maxLength <= MaxLength);
    std::fill(result.begin(), result.end(), quint8(0));

    // Least frequent first. Among equal counts the lower symbol ranks as
    // the more frequent, so it gets the shorter code, as in LHa's own
    // output. Count and symbol go into one key, so that the sort compares
    // plain integers and never depends on the sort's whims.
    std::array<quint64, MaxSymbols> keys;
    int used = 0;
    for (std::size_t s = 0; s < counts.size(); ++s) {
        if (counts[s] > 0)
            keys[used++] = quint64(counts[s]) << 16 | (0xFFFFu - quint32(s));
    }
    Q_ASSERT(used >= 2);
    Q_ASSERT((1u << maxLength) >= unsigned(used));
    std::sort(keys.begin(), keys.begin() + used);
    std::array<quint16, MaxSymbols> symbols;
    for (int i = 0; i < used; ++i)
        symbols[i] = quint16(0xFFFFu - (keys[i] & 0xFFFF));

    // Two-queue construction: leaves come sorted, merged nodes are made in
    // non-decreasing weight, so the two lightest are always at the fronts.
    // Nodes 0..used-1 are the leaves, the rest are merges.
    constexpr int MaxNodes = 2 * MaxSymbols - 1;
    std::array<quint64, MaxNodes> weight;
    std::array<int, MaxNodes> parent;
    for (int i = 0; i < used; ++i)
        weight[i] = keys[i] >> 16;
    int nextLeaf = 0;
    int nextMerged = used;
    auto takeLightest = [&](int made) {
        if (nextLeaf < used && (nextMerged >= made || weight[nextLeaf] <= weight[nextMerged]))
            return nextLeaf++;
        return nextMerged++;
    };
    const int nodes = 2 * used - 1;
    for (int made = used; made < nodes; ++made) {
        const int a = takeLightest(made);
        const int b = takeLightest(made);
        weight[made] = weight[a] + weight[b];
        parent[a] = made;
        parent[b] = made;
    }

    // Depths from the root down; then leaves per depth, the too-deep ones
    // counted at the limit.
    std::array<int, MaxNodes> depth;
    depth[nodes - 1] = 0;
    for (int node = nodes - 2; node >= 0; --node)
        depth[node] = depth[parent[node]] + 1;
    std::array<int, MaxLength + 1> perLength{};
    for (int i = 0; i < used; ++i)
        ++perLength[std::min(depth[i], maxLength)];

    // Clamping made the Kraft sum too big. Each round takes one leaf off
    // the deepest level and hangs it, with a leaf from the deepest level
    // that still has room, one level lower: the sum drops by one unit.
    quint64 kraft = 0;
    for (int len = 1; len <= maxLength; ++len)
        kraft += quint64(perLength[len]) << (maxLength - len);
    const quint64 full = quint64(1) << maxLength;
    while (kraft > full) {
        --perLength[maxLength];
        int len = maxLength - 1;
        while (perLength[len] == 0)
            --len;
        --perLength[len];
        perLength[len + 1] += 2;
        --kraft;
    }

    // Shortest lengths to the most frequent symbols.
    int index = used - 1;
    for (int len = 1; len <= maxLength; ++len) {
        for (int k = 0; k < perLength[len]; ++k)
            result[symbols[index--]] = quint8(len);
    }
}

std::vector<quint8> HuffmanCode::lengths(std::span<const quint32> counts, int maxLength)
{
    std::vector<quint8> result(counts.size(), 0);
    lengths(counts, maxLength, result);
    return result;
}

void HuffmanCode::codes(std::span<const quint8> lengths, std::span<quint16> result)
{
    Q_ASSERT(result.size() == lengths.size());
    std::array<int, MaxLength + 1> perLength{};
    for (quint8 len : lengths)
        ++perLength[len];
    perLength[0] = 0;

    std::array<quint32, MaxLength + 1> next{};
    quint32 code = 0;
    for (int len = 1; len <= MaxLength; ++len) {
        next[len] = code;
        code = (code + perLength[len]) << 1;
    }
    for (std::size_t s = 0; s < lengths.size(); ++s)
        result[s] = lengths[s] > 0 ? quint16(next[lengths[s]]++) : quint16(0);
}

std::vector<quint16> HuffmanCode::codes(std::span<const quint8> lengths)
{
    std::vector<quint16> result(lengths.size(), 0);
    codes(lengths, result);
    return result;
}

} // namespace Quillory
