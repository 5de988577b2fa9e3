#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>

// Packs bytes into an -lh5- stream: 8 KiB sliding window, hash-chain
// match search with lazy evaluation, one set of Huffman tables per block.
class Lh5Encoder final
{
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
    };

    // Called after each block with the number of input bytes done so far;
    // returning false stops the encoder.
    using Progress = std::function<bool(qint64 doneBytes)>;

    enum class Outcome {
        Packed,
        // No stream every reader accepts could be made (only ever for a
        // few bytes): store the data instead.
        Unsuitable,
        Cancelled,
    };

    struct Result
    {
        Outcome outcome = Outcome::Packed;
        QByteArray packed;
    };

    Lh5Encoder();
    explicit Lh5Encoder(const Settings &settings);

    Result encode(QByteArrayView data, const Progress &progress = {}) const;

    // A stream whose last block, from its code count through the padding,
    // is shorter than this is rejected by libarchive's reader.
    static constexpr int MinLastBlockBytes = 8;

    // Inputs are cut into pieces of this size (the last one up to twice
    // as long), packed side by side on the machine's cores and joined in
    // one stream; each piece still sees the 8 KiB before it. The cut does
    // not depend on the number of cores, so the output never does either.
    static constexpr qsizetype PieceBytes = qsizetype(512) << 10;

private:
    struct Piece;
    // Packs one piece into whole blocks; the last piece keeps its final
    // two blocks back for the end of the stream.
    void encodePiece(const quint8 *data, qsizetype size, Piece &piece, bool isLast,
                     const std::function<bool(qint64 done)> &blockDone) const;

    Settings m_settings;
};
