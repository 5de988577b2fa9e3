/*
 * Maps the engine's 32-bit draws to ranges, fractions and bytes with plain arithmetic, so the same
 * calls in the same order give the same data.
 */
#include "tests/support/SeededRandom.h"

#include <QtEndian>

#include <algorithm>

namespace Quillory {

SeededRandom::SeededRandom(std::uint32_t seed)
    : m_engine(seed)
{
}

std::uint32_t SeededRandom::bounded(std::uint32_t bound)
{
    // 32 random bits scaled onto [0, bound): the high half of their product.
    return std::uint32_t((std::uint64_t((*this)()) * bound) >> 32);
}

double SeededRandom::unit()
{
    // The largest draw gives 1 - 2^-32, which a double holds exactly, so 1 is never reached.
    return (*this)() * 0x1p-32;
}

QByteArray SeededRandom::bytes(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype at = 0; at < size; at += 4) {
        char word[4];
        // Fixed byte order keeps the data equal across machines; six bytes use two draws.
        qToLittleEndian((*this)(), word);
        std::copy_n(word, std::min<qsizetype>(4, size - at), out.data() + at);
    }
    return out;
}

QByteArray SeededRandom::printable(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (char &c : out)
        c = char(0x20 + bounded(0x5F));
    return out;
}

} // namespace Quillory
