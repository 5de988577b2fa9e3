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

    // Code lengths for the symbol counts; unused symbols get 0. Needs at
    // least two used symbols: a single one is sent in the format's
    // one-symbol form and has no length.
    static std::vector<quint8> lengths(std::span<const quint32> counts, int maxLength);

    // The canonical code of every symbol with a non-zero length.
    static std::vector<quint16> codes(std::span<const quint8> lengths);
};
