#pragma once

#include <QtGlobal>

#include <span>
#include <vector>

namespace Quillory {

// Canonical Huffman codes as -lh5- sends them: lengths limited to a
// maximum, the code complete (Kraft sum exactly 1), codes handed out in
// order of length, then symbol.
namespace HuffmanCode {

// The largest alphabet -lh5- has (NC).
inline constexpr int MaxSymbols = 510;
inline constexpr int MaxLength = 16;

// Code lengths for the symbol counts into `lengths` (as many as there
// are counts); unused symbols get 0. Needs at least two used symbols: a
// single one is sent in the format's one-symbol form and has no length.
// Works on the stack only, as it runs for every block of every member.
void lengths(std::span<const quint32> counts, int maxLength, std::span<quint8> lengths);
std::vector<quint8> lengths(std::span<const quint32> counts, int maxLength);

// The canonical code of every symbol with a non-zero length.
void codes(std::span<const quint8> lengths, std::span<quint16> codes);
std::vector<quint16> codes(std::span<const quint8> lengths);

} // namespace HuffmanCode

} // namespace Quillory
