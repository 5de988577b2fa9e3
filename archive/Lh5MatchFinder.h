#pragma once

#include "archive/Lh5Costs.h"

#include <QtGlobal>

#include <cstdint>
#include <memory>

namespace Quillory {

// Finds earlier copies of the bytes at a position within the 8 KiB window.
// Places sharing four bytes are chained, newest first, and walked up to a
// limit; places sharing only three bytes are remembered one per hash, as
// a short match is worth taking only when it is near.
//
// One finder serves input after input (member after member): its tables
// are cleared only once in a long while, as each new input starts far
// beyond every place the tables hold, where the window never reaches.
class Lh5MatchFinder final
{
public:
    static constexpr int Window = 8192; // largest distance readers take

    Lh5MatchFinder();

    // Starts on new input; positions count from `data`.
    void start(const quint8 *data, qsizetype size, int chainLimit, int niceLength);

    // The match at `pos`, ending by `end`, longer than `shorter` that
    // saves the most bits; 0 when there is none. Call before insert(pos).
    int find(qsizetype pos, qsizetype end, int shorter, const Lh5Costs &costs, int *distance) const;

    // Makes `pos` findable from later positions. Positions in order.
    void insert(qsizetype pos);

private:
    static constexpr int GoodLength = 8;
    static constexpr int Hash4Bits = 15;
    static constexpr int Hash3Bits = 13;
    // Links are distances back to the previous place with the same hash
    // (Far: none in reach), two bytes each so the chain stays in the
    // first-level cache. Twice the window, so the link of a position still
    // in the window is never overwritten by a newer one.
    static constexpr int ChainSize = 2 * Window;
    static constexpr quint16 Far = 0xFFFF;
    static constexpr int ChainMask = ChainSize - 1;
    // The tables hold positions plus m_base; an entry below m_base - Window
    // belongs to earlier input (or to none). Past BaseLimit the tables are
    // cleared and m_base starts again from the bottom.
    static constexpr std::int32_t Nowhere = -(1 << 30);
    static constexpr qint64 BaseLimit = qint64(1) << 30;

    qint64 at(std::int32_t stored) const { return qint64(stored) - m_base; }

    const quint8 *m_data = nullptr;
    qsizetype m_size = 0;
    int m_chainLimit = 0;
    int m_niceLength = 0;
    qint64 m_base = BaseLimit; // the first start() clears the tables
    std::unique_ptr<std::int32_t[]> m_head4;
    std::unique_ptr<std::int32_t[]> m_head3;
    std::unique_ptr<quint16[]> m_chain;
};

} // namespace Quillory
