#pragma once

#include "archive/BitWriter.h"
#include "archive/Lh5Block.h"
#include "archive/Lh5MatchFinder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

#include <algorithm>
#include <functional>
#include <memory>

namespace Quillory {

// Packs bytes into an -lh5- stream: 8 KiB sliding window, hash-chain
// match search with lazy evaluation, one set of Huffman tables per block.
class Lh5Encoder final
{
    Q_GADGET

public:
    struct Settings
    {
        // Codes per block (1..65535). Fewer codes follow the data more
        // closely but send the tables more often.
        int blockCodes = 32768;
        // How many earlier places with the same four bytes are tried;
        // 0 sends literals only.
        int chainLimit = 128;
        // A match this long is taken without looking further.
        int niceLength = 256;
        // Once a match this long is found, the search at the next byte
        // (whether to defer it) is skipped.
        int lazyLimit = 64;
        // A held match shorter than this is also weighed against a match
        // two bytes on.
        int peekLimit = 6;
        // A match of the minimum length farther than this costs more than
        // its three literals would.
        int farMinimumMatch = 4096;
        // Threads for inputs of several pieces; 0: one for each core (at
        // most MaxThreads). The stream is the same for any number.
        int threads = 0;
    };

    // Called with the number of input bytes done so far, as blocks are
    // finished; returning false stops the encoder. Only ever called on the
    // thread that called the encoder.
    using Progress = std::function<bool(qint64 doneBytes)>;

    enum class Outcome {
        Packed,
        // No stream every reader accepts could be made (only ever for a
        // few bytes): store the data instead.
        Unsuitable,
        Cancelled,
        // A streamed input could not be read (encodeStream only).
        InputFailed,
    };
    Q_ENUM(Outcome)

    struct Result
    {
        Outcome outcome = Outcome::Packed;
        QByteArray packed;
    };

    // A piece of the stream in the making: the blocks written so far and,
    // for the last piece, the two held back for the end of the stream.
    struct Piece
    {
        BitWriter bits;
        Lh5Block pending;
        Lh5Block current;
    };

    // What packing keeps from one input to the next on one thread: the
    // match finder's tables and the buffers of blocks and bits. A member of
    // a kilobyte then costs no allocation and no clearing of tables.
    struct Scratch
    {
        Lh5MatchFinder finder;
        std::unique_ptr<Piece> piece;
        BitWriter stream;
    };

    Lh5Encoder();
    explicit Lh5Encoder(const Settings &settings);

    // Inputs of several pieces are packed on helper threads.
    Result encode(QByteArrayView data, const Progress &progress = {}) const;
    // On this thread alone, with buffers kept from earlier inputs; the
    // stream is the same as encode() makes.
    Result encode(QByteArrayView data, Scratch &scratch) const;

    // Input that is not held in memory: `read` fills `into` with `size`
    // bytes from `offset` (called on helper threads, at the same time,
    // for different pieces) and returns false when it cannot; the stream
    // goes to `write` in order, a few pieces at a time, and `consumed` sees
    // the input in order (both on this thread). Only a few pieces are held
    // at any time; `write` returning false stops the encoder as cancelling
    // does. `packedBytes` receives the length of the stream.
    using ReadAt = std::function<bool(qint64 offset, char *into, qsizetype size)>;
    using Write = std::function<bool(QByteArrayView bytes)>;
    using Consumed = std::function<void(QByteArrayView input)>;
    Outcome encodeStream(qint64 size, const ReadAt &read, const Write &write, const Consumed &consumed,
                         const Progress &progress, qint64 *packedBytes) const;

    // A stream whose last block, from its code count through the padding,
    // is shorter than this is rejected by libarchive's reader.
    static constexpr int MinLastBlockBytes = 8;

    // Inputs are cut into pieces of this size (the last one up to twice
    // as long), packed side by side on the machine's cores and joined in
    // one stream; each piece still sees the 8 KiB before it. The cut does
    // not depend on the number of cores, so the output never does either.
    static constexpr qsizetype PieceBytes = qsizetype(512) << 10;
    static constexpr int MaxThreads = 4;

    // How many pieces an input of `size` bytes is cut into.
    static qint64 pieceCount(qint64 size) { return std::max<qint64>(1, size / PieceBytes); }

private:
    struct Slot;
    using Load = std::function<bool(qint64 index, Slot &slot)>;
    using Join = std::function<bool(Slot &slot)>;

    // Packs `count` pieces: `load` makes piece i's bytes available (on any
    // thread), `join` takes finished pieces in order (on this one). At most
    // `ahead` pieces are held at a time.
    Outcome runPieces(qint64 count, int ahead, Scratch &scratch, const Load &load, const Join &join,
                      const Progress &progress) const;
    Result encodeHere(QByteArrayView data, Scratch &scratch, const Progress &progress) const;

    // Packs bytes [start, end) of `data` (which holds `size` bytes, the
    // window before `start` included) into whole blocks; the last piece
    // keeps its final two blocks back for the end of the stream.
    void encodePiece(const quint8 *data, qsizetype size, qsizetype start, qsizetype end, bool isLast,
                     Lh5MatchFinder &finder, Piece &piece, const std::function<bool(qint64 done)> &blockDone) const;
    int threadCount(qint64 pieces) const;

    Settings m_settings;
};

} // namespace Quillory
