#pragma once

#include <QtGlobal>

#include <span>
#include <vector>

// Canonical Huffman codes as -lh5- sends them: lengths limited to a
// maximum, the code complete (Kraft sum exactly 1), codes handed out in
// order of length, then symbol.
class HuffmanCode final
{
public:
    HuffmanCode() = delete;

    // The largest alphabet -lh5- has (NC).
    static constexpr int MaxSymbols = 510;
    static constexpr int MaxLength = 16;

    // Code lengths for the symbol counts into `lengths` (as many as there
    // are counts); unused symbols get 0. Needs at least two used symbols: a
    // single one is sent in the format's one-symbol form and has no length.
    // Works on the stack only, as it runs for every block of every member.
    static void lengths(std::span<const quint32> counts, int maxLength, std::span<quint8> lengths);
    static std::vector<quint8> lengths(std::span<const quint32> counts, int maxLength);

    // The canonical code of every symbol with a non-zero length.
    static void codes(std::span<const quint8> lengths, std::span<quint16> codes);
    static std::vector<quint16> codes(std::span<const quint8> lengths);
};
