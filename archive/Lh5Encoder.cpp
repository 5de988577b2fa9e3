#include "archive/Lh5Encoder.h"

#include "archive/Lh5Costs.h"
#include "archive/PackingPool.h"
#include "platform/Machine.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>

namespace Quillory {

namespace {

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
bool finishStream(BitWriter &bits, Lh5Block &pending, Lh5Block &last, const quint8 *dataEnd)
{
    if (last.isEmpty())
        std::swap(last, pending);
    if (last.isEmpty())
        return true;
    const Lh5Block *before = pending.isEmpty() ? nullptr : &pending;
    if (writeEndingWith(bits, before, last))
        return true;

    // A short tail: move codes over from the block before it.
    if (before) {
        if (pending.codeCount() + last.codeCount() <= Lh5Block::MaxCodes - 2) {
            pending.append(last);
            std::swap(last, pending);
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

// One piece on its way through: where its bytes are, and what became of them.
struct Lh5Encoder::Slot
{
    QByteArray buffer; // for input read from elsewhere
    const quint8 *data = nullptr; // the window before the piece, then the piece
    qsizetype size = 0;
    qsizetype start = 0; // of the piece, within data
    qsizetype end = 0;
    bool last = false; // the last piece of the input
    bool loaded = false; // false: the input could not be read
    std::unique_ptr<Piece> piece;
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
    m_settings.threads = std::clamp(m_settings.threads, 0, MaxThreads);
}

int Lh5Encoder::threadCount(qint64 pieces) const
{
    const int wanted = m_settings.threads > 0 ? m_settings.threads : std::min(Machine::threads(), MaxThreads);
    return int(std::min<qint64>(wanted, pieces));
}

void Lh5Encoder::encodePiece(const quint8 *data, qsizetype size, qsizetype start, qsizetype end, bool isLast,
                             Lh5MatchFinder &finder, Piece &piece,
                             const std::function<bool(qint64 done)> &blockDone) const
{
    const int blockCodes = m_settings.blockCodes;
    const int chainLimit = m_settings.chainLimit;
    const int lazyLimit = m_settings.lazyLimit;
    const int peekLimit = m_settings.peekLimit;
    const int farMinimum = m_settings.farMinimumMatch;

    Lh5Costs costs;
    finder.start(data, size, chainLimit, m_settings.niceLength);
    // Positions whose three bytes can be looked up: all but the last two.
    const qsizetype hashable = size - 2;
    for (qsizetype q = std::max<qsizetype>(0, start - Lh5MatchFinder::Window); q < start && q < hashable; ++q)
        finder.insert(q);
    auto saving = [&](qsizetype at, int length, int distance) {
        return costs.literals(data + at, length) - costs.match(length, distance);
    };

    Lh5Block &pending = piece.pending;
    Lh5Block &current = piece.current;
    piece.bits.clear();
    pending.clear();
    current.clear();

    // Lazy evaluation: a match found at pos is held back one byte; if the
    // next byte (or, for a short one, the byte after) starts one that
    // saves more, the bytes before it go out as literals instead.
    bool held = false;
    int heldLength = 0;
    int heldDistance = 0;
    int heldSaving = 0;
    qsizetype pos = start;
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
            if (blockDone && !blockDone((held ? pos - 1 : pos) - start))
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

Lh5Encoder::Outcome Lh5Encoder::runPieces(qint64 count, int ahead, Scratch &scratch, const Load &load, const Join &join,
                                          const Progress &progress) const
{
    using Pool = PackingPool<Slot, Scratch>;
    // Input bytes packed so far, whichever thread packed them: the caller
    // hears how far they all are, not only the pieces it packs itself.
    std::atomic<qint64> done{0};
    auto pack = [&](qint64 i, Scratch &mine, const Pool::Admit &admit) {
        Slot slot;
        // Buffers an earlier piece left: the caller's scratch gets each
        // piece back once it is joined.
        slot.piece = mine.piece ? std::move(mine.piece) : std::make_unique<Piece>();
        slot.last = i + 1 == count;
        slot.loaded = load(i, slot);
        if (!slot.loaded)
            return slot;
        qint64 told = 0;
        auto blockDone = [&](qint64 bytes) {
            done += bytes - told;
            told = bytes;
            return admit.progressed();
        };
        encodePiece(slot.data, slot.size, slot.start, slot.end, slot.last, mine.finder, *slot.piece, blockDone);
        done += slot.end - slot.start - told;
        return slot;
    };
    qint64 reported = 0;
    Pool::Waiting waiting;
    if (progress) {
        waiting = [&] {
            const qint64 now = done;
            if (now == reported)
                return true;
            reported = now;
            return progress(now);
        };
    }

    // Jobs never ask for room: `ahead` alone bounds what is held. Alone,
    // this thread packs the pieces in turn; beside helpers it only takes,
    // as a piece takes long and few are let ahead of the oldest.
    const int threads = threadCount(count);
    Pool pool(count, threads, ahead, std::numeric_limits<qint64>::max(), pack,
              threads > 1 ? Pool::Taker::OnlyTakes : Pool::Taker::Helps, scratch);
    for (qint64 i = 0; i < count; ++i) {
        std::optional<Slot> slot = pool.take(i, waiting);
        if (!slot)
            return Outcome::Cancelled;
        if (!slot->loaded)
            return Outcome::InputFailed;
        const bool joined = join(*slot);
        scratch.piece = std::move(slot->piece);
        if (!joined)
            return Outcome::Cancelled;
    }
    return Outcome::Packed;
}

Lh5Encoder::Result Lh5Encoder::encodeHere(QByteArrayView input, Scratch &scratch, const Progress &progress) const
{
    Result result;
    const auto *data = reinterpret_cast<const quint8 *>(input.data());
    const qsizetype size = input.size();
    if (size == 0)
        return result;
    const qint64 count = pieceCount(size);
    BitWriter &bits = scratch.stream;
    bits.clear();
    Lh5Block pending;
    Lh5Block last;
    auto load = [&](qint64 i, Slot &slot) {
        slot.data = data;
        slot.size = size;
        slot.start = i * PieceBytes;
        slot.end = i + 1 == count ? size : (i + 1) * PieceBytes;
        return true;
    };
    auto join = [&](Slot &slot) {
        bits.append(slot.piece->bits);
        if (slot.last) {
            std::swap(pending, slot.piece->pending);
            std::swap(last, slot.piece->current);
        }
        return true;
    };
    result.outcome = runPieces(count, std::numeric_limits<int>::max(), scratch, load, join, progress);
    if (result.outcome != Outcome::Packed)
        return result;
    if (!finishStream(bits, pending, last, data + size)) {
        result.outcome = Outcome::Unsuitable;
        return result;
    }
    result.packed = bits.take();
    // The blocks go back to the scratch, with the room they made.
    std::swap(pending, scratch.piece->pending);
    std::swap(last, scratch.piece->current);
    if (progress && !progress(size))
        result.outcome = Outcome::Cancelled;
    return result;
}

Lh5Encoder::Result Lh5Encoder::encode(QByteArrayView data, const Progress &progress) const
{
    Scratch scratch;
    return encodeHere(data, scratch, progress);
}

Lh5Encoder::Result Lh5Encoder::encode(QByteArrayView data, Scratch &scratch) const
{
    Lh5Encoder alone(m_settings);
    alone.m_settings.threads = 1;
    return alone.encodeHere(data, scratch, {});
}

Lh5Encoder::Outcome Lh5Encoder::encodeStream(qint64 size, const ReadAt &read, const Write &write,
                                             const Consumed &consumed, const Progress &progress,
                                             qint64 *packedBytes) const
{
    *packedBytes = 0;
    if (size == 0)
        return Outcome::Packed;
    const qint64 count = pieceCount(size);
    Scratch scratch;
    BitWriter &bits = scratch.stream;
    Lh5Block pending;
    Lh5Block last;
    QByteArray tail; // the end of the input, for the last block
    auto flush = [&] {
        const QByteArrayView whole = bits.wholeBytes();
        if (!whole.isEmpty() && !write(whole))
            return false;
        *packedBytes += whole.size();
        bits.dropWholeBytes();
        return true;
    };
    auto load = [&](qint64 i, Slot &slot) {
        const qint64 start = i * PieceBytes;
        const qint64 end = i + 1 == count ? size : (i + 1) * PieceBytes;
        const qint64 from = std::max<qint64>(0, start - Lh5MatchFinder::Window);
        slot.buffer.resize(qsizetype(end - from));
        if (!read(from, slot.buffer.data(), slot.buffer.size()))
            return false;
        slot.data = reinterpret_cast<const quint8 *>(slot.buffer.constData());
        slot.size = slot.buffer.size();
        slot.start = qsizetype(start - from);
        slot.end = qsizetype(end - from);
        return true;
    };
    auto join = [&](Slot &slot) {
        if (consumed)
            consumed(QByteArrayView(slot.buffer).sliced(slot.start, slot.end - slot.start));
        bits.append(slot.piece->bits);
        if (slot.last) {
            std::swap(pending, slot.piece->pending);
            std::swap(last, slot.piece->current);
            tail = slot.buffer.sliced(std::max<qsizetype>(0, slot.size - Lh5Block::MaxMatch));
        }
        slot.buffer = QByteArray();
        return flush();
    };
    // Two pieces for each helper: one being packed, one waiting to be joined.
    const Outcome outcome = runPieces(count, 2 * threadCount(count), scratch, load, join, progress);
    if (outcome != Outcome::Packed)
        return outcome;
    const auto *tailEnd = reinterpret_cast<const quint8 *>(tail.constData()) + tail.size();
    if (!finishStream(bits, pending, last, tailEnd))
        return Outcome::Unsuitable;
    const QByteArray rest = bits.take();
    if (!write(rest))
        return Outcome::Cancelled;
    *packedBytes += rest.size();
    if (progress && !progress(size))
        return Outcome::Cancelled;
    return Outcome::Packed;
}

} // namespace Quillory
