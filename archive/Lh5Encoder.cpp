#include "Lh5Encoder.h"

#include "BitWriter.h"
#include "Lh5Block.h"
#include "Lh5Costs.h"
#include "Lh5MatchFinder.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int MaxThreads = 4;

// Writes `before` (if any) and `last`; keeps them only when the last
// block, from its count through the padding, is long enough for libarchive.
bool writeEndingWith(BitWriter &bits, const Lh5Block *before, const Lh5Block &last)
{
    const BitWriter::Mark start = bits.mark();
    if (before)
        before->write(bits);
    const qint64 lastStart = bits.bitCount();
    last.write(bits);
    if ((bits.bitCount() + 7) / 8 - lastStart / 8 >= Lh5Encoder::MinLastBlockBytes)
        return true;
    bits.rewind(start);
    return false;
}

// The final blocks of the stream; false when no shape of them gives a
// last block every reader takes. `dataEnd` is just past the input.
bool finishStream(BitWriter &bits, Lh5Block pending, Lh5Block last, const quint8 *dataEnd)
{
    if (last.isEmpty()) {
        last = std::move(pending);
        pending.clear();
    }
    if (last.isEmpty())
        return true;
    const Lh5Block *before = pending.isEmpty() ? nullptr : &pending;
    if (writeEndingWith(bits, before, last))
        return true;

    // A short tail: move codes over from the block before it.
    if (before) {
        if (pending.codeCount() + last.codeCount() <= Lh5Block::MaxCodes - 2) {
            pending.append(last);
            last = std::move(pending);
            pending.clear();
            before = nullptr;
        } else {
            pending.append(last);
            last = pending.splitAt(pending.codeCount() / 2);
        }
        if (writeEndingWith(bits, before, last))
            return true;
    }

    // Still short means every code of it is one and the same match (so it
    // costs no bits): cut the last match so that a second symbol appears.
    if (last.isSingleCode() && last.breakLastMatch(dataEnd))
        return writeEndingWith(bits, before, last);
    return false;
}

} // namespace

struct Lh5Encoder::Piece
{
    qsizetype start = 0;
    qsizetype end = 0;
    BitWriter bits;
    Lh5Block pending;
    Lh5Block current;
};

Lh5Encoder::Lh5Encoder()
    : Lh5Encoder(Settings())
{
}

Lh5Encoder::Lh5Encoder(const Settings &settings)
    : m_settings(settings)
{
    m_settings.blockCodes = std::clamp(m_settings.blockCodes, 1, Lh5Block::MaxCodes);
    m_settings.chainLimit = std::max(m_settings.chainLimit, 0);
    m_settings.niceLength = std::clamp(m_settings.niceLength, Lh5Block::MinMatch, Lh5Block::MaxMatch);
}

void Lh5Encoder::encodePiece(const quint8 *data, qsizetype size, Piece &piece, bool isLast,
                             const std::function<bool(qint64 done)> &blockDone) const
{
    const int blockCodes = m_settings.blockCodes;
    const int chainLimit = m_settings.chainLimit;
    const int lazyLimit = m_settings.lazyLimit;
    const int peekLimit = m_settings.peekLimit;
    const int farMinimum = m_settings.farMinimumMatch;
    const qsizetype end = piece.end;

    Lh5Costs costs;
    Lh5MatchFinder finder(data, size, chainLimit, m_settings.niceLength);
    // Positions whose three bytes can be looked up: all but the last two.
    const qsizetype hashable = size - 2;
    for (qsizetype q = std::max<qsizetype>(0, piece.start - Lh5MatchFinder::Window);
         q < piece.start && q < hashable; ++q)
        finder.insert(q);
    auto saving = [&](qsizetype at, int length, int distance) {
        return costs.literals(data + at, length) - costs.match(length, distance);
    };

    Lh5Block &pending = piece.pending;
    Lh5Block &current = piece.current;

    // Lazy evaluation: a match found at pos is held back one byte; if the
    // next byte (or, for a short one, the byte after) starts one that
    // saves more, the bytes before it go out as literals instead.
    bool held = false;
    int heldLength = 0;
    int heldDistance = 0;
    int heldSaving = 0;
    qsizetype pos = piece.start;
    while (pos < end) {
        int length = 0;
        int distance = 0;
        int gain = 0;
        if (pos < hashable) {
            if (chainLimit > 0 && (!held || heldLength < lazyLimit)) {
                length = finder.find(pos, end, held ? heldLength : 0, costs, &distance);
                if (length > 0) {
                    gain = saving(pos, length, distance);
                    if (gain <= 0 || (length == Lh5Block::MinMatch && distance > farMinimum))
                        length = 0;
                }
            }
            finder.insert(pos);
        }
        // Matches are weighed by bits saved per byte covered: a longer
        // match that starts later must make up for the literal before it.
        bool heldIsMatch = held && heldLength >= Lh5Block::MinMatch;
        bool takeNew = length > 0;
        if (heldIsMatch && length > 0)
            takeNew = qint64(gain) * heldLength > qint64(heldSaving) * (length + 1);
        if (heldIsMatch && !takeNew && heldLength < peekLimit && pos + 1 < hashable) {
            // A short held match may also lose to one two bytes on.
            int laterDistance = 0;
            const int later = finder.find(pos + 1, end, heldLength, costs, &laterDistance);
            if (later > 0) {
                const qint64 laterGain = saving(pos + 1, later, laterDistance);
                if (laterGain * heldLength > qint64(heldSaving) * (later + 2)) {
                    // the held byte and this one go out as literals
                    heldIsMatch = false;
                    length = 0;
                    gain = 0;
                }
            }
        }
        if (heldIsMatch && !takeNew) {
            current.addMatch(heldLength, heldDistance);
            const qsizetype matchEnd = pos - 1 + heldLength;
            for (qsizetype q = pos + 1; q < matchEnd && q < hashable; ++q)
                finder.insert(q);
            pos = matchEnd;
            held = false;
        } else {
            if (held)
                current.addLiteral(data[pos - 1]);
            held = true;
            heldLength = length;
            heldDistance = distance;
            heldSaving = gain;
            ++pos;
        }
        if (current.codeCount() >= blockCodes) {
            // One full block stays unwritten, so that a short last block
            // can still borrow from it.
            if (!pending.isEmpty())
                pending.write(piece.bits);
            costs.learn(current);
            std::swap(pending, current);
            current.clear();
            if (blockDone && !blockDone((held ? pos - 1 : pos) - piece.start))
                return;
        }
    }
    if (held)
        current.addLiteral(data[end - 1]);
    if (!isLast) {
        if (!pending.isEmpty())
            pending.write(piece.bits);
        if (!current.isEmpty())
            current.write(piece.bits);
        pending.clear();
        current.clear();
    }
}

Lh5Encoder::Result Lh5Encoder::encode(QByteArrayView input, const Progress &progress) const
{
    Result result;
    const auto *data = reinterpret_cast<const quint8 *>(input.data());
    const qsizetype size = input.size();
    if (size == 0)
        return result;

    const qsizetype count = std::max<qsizetype>(1, size / PieceBytes);
    std::vector<Piece> pieces(count);
    for (qsizetype i = 0; i < count; ++i) {
        pieces[i].start = i * PieceBytes;
        pieces[i].end = i + 1 == count ? size : (i + 1) * PieceBytes;
    }
    auto done = std::make_unique<std::atomic<qint64>[]>(count);
    for (qsizetype i = 0; i < count; ++i)
        done[i] = 0;
    std::atomic<qsizetype> next{0};
    std::atomic<bool> stop{false};

    // Every thread takes the next piece until none is left; only the
    // calling thread reports progress (and may be told to stop).
    auto work = [&](bool caller) {
        for (;;) {
            const qsizetype i = next++;
            if (i >= count || stop)
                return;
            auto blockDone = [&, i](qint64 bytes) {
                done[i] = bytes;
                if (caller && progress) {
                    qint64 sum = 0;
                    for (qsizetype k = 0; k < count; ++k)
                        sum += done[k];
                    if (!progress(sum))
                        stop = true;
                }
                return !stop;
            };
            encodePiece(data, size, pieces[i], i + 1 == count, blockDone);
            done[i] = pieces[i].end - pieces[i].start;
        }
    };

    // A failure on a helper thread (out of memory) is raised again here,
    // where the caller can see it, once every thread has stopped.
    std::exception_ptr helperFailure;
    std::mutex failureLock;
    auto help = [&]() {
        try {
            work(false);
        } catch (...) {
            stop = true;
            const std::lock_guard<std::mutex> guard(failureLock);
            helperFailure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    const int cores = int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(MaxThreads)));
    for (qsizetype h = 1; h < std::min<qsizetype>(cores, count); ++h) {
        try {
            helpers.emplace_back(help);
        } catch (const std::system_error &) {
            break; // no more threads to be had: fewer hands, same result
        }
    }
    try {
        work(true);
    } catch (...) {
        stop = true;
        for (std::thread &helper : helpers)
            helper.join();
        throw;
    }
    for (std::thread &helper : helpers)
        helper.join();
    if (helperFailure)
        std::rethrow_exception(helperFailure);
    if (stop) {
        result.outcome = Outcome::Cancelled;
        return result;
    }

    BitWriter bits;
    for (const Piece &piece : pieces)
        bits.append(piece.bits);
    Piece &last = pieces.back();
    if (!finishStream(bits, std::move(last.pending), std::move(last.current), data + size)) {
        result.outcome = Outcome::Unsuitable;
        return result;
    }
    result.packed = bits.take();
    if (progress && !progress(size))
        result.outcome = Outcome::Cancelled;
    return result;
}
