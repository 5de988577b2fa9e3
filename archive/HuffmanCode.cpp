#include "HuffmanCode.h"

#include <algorithm>
#include <numeric>

std::vector<quint8> HuffmanCode::lengths(std::span<const quint32> counts, int maxLength)
{
    std::vector<quint8> result(counts.size(), 0);

    std::vector<int> symbols;
    for (std::size_t s = 0; s < counts.size(); ++s) {
        if (counts[s] > 0)
            symbols.push_back(int(s));
    }
    const int used = int(symbols.size());
    Q_ASSERT(used >= 2);
    Q_ASSERT((1u << maxLength) >= unsigned(used));
    // Least frequent first. Among equal counts the lower symbol ranks as
    // the more frequent, so it gets the shorter code, as in LHa's own
    // output; the result never depends on the sort's whims.
    std::sort(symbols.begin(), symbols.end(), [&](int a, int b) {
        return counts[a] != counts[b] ? counts[a] < counts[b] : a > b;
    });

    // Two-queue construction: leaves come sorted, merged nodes are made in
    // non-decreasing weight, so the two lightest are always at the fronts.
    // Nodes 0..used-1 are the leaves, the rest are merges.
    std::vector<quint64> weight(2 * used - 1);
    std::vector<int> parent(2 * used - 1, -1);
    for (int i = 0; i < used; ++i)
        weight[i] = counts[symbols[i]];
    int nextLeaf = 0;
    int nextMerged = used;
    auto takeLightest = [&](int made) {
        if (nextLeaf < used && (nextMerged >= made || weight[nextLeaf] <= weight[nextMerged]))
            return nextLeaf++;
        return nextMerged++;
    };
    for (int made = used; made < 2 * used - 1; ++made) {
        const int a = takeLightest(made);
        const int b = takeLightest(made);
        weight[made] = weight[a] + weight[b];
        parent[a] = made;
        parent[b] = made;
    }

    // Depths from the root down; then leaves per depth, the too-deep ones
    // counted at the limit.
    std::vector<int> depth(2 * used - 1, 0);
    for (int node = 2 * used - 3; node >= 0; --node)
        depth[node] = depth[parent[node]] + 1;
    std::vector<int> perLength(maxLength + 1, 0);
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
    return result;
}

std::vector<quint16> HuffmanCode::codes(std::span<const quint8> lengths)
{
    constexpr int MaxLength = 16;
    int perLength[MaxLength + 1] = {};
    for (quint8 len : lengths)
        ++perLength[len];
    perLength[0] = 0;

    quint32 next[MaxLength + 2] = {};
    quint32 code = 0;
    for (int len = 1; len <= MaxLength; ++len) {
        next[len] = code;
        code = (code + perLength[len]) << 1;
    }

    std::vector<quint16> result(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] > 0)
            result[s] = quint16(next[lengths[s]]++);
    }
    return result;
}
