/*
 * Checks Lh5Decoder by feeding it streams and judging both its return value and the bytes it hands
 * out. Streams come from Lh5Encoder through packedWith(), from another writer, or are damaged or
 * built by hand with Lh5Block and BitWriter. decoded() runs one stream and gathers the output,
 * while the tests of reuse and early stopping call decode() directly. The caller states the output
 * size, and a stream must yield exactly that and end there.
 */
#include "archive/BitWriter.h"
#include "archive/Lh5Block.h"
#include "archive/Lh5Decoder.h"
#include "archive/Lh5Encoder.h"
#include "tests/support/SeededRandom.h"
#include "tests/unit/archive/TestData.h"

#include <QTest>

using namespace Quillory;

namespace {

// What decode() made of a stream, with the input handed over in parts of
// `part` bytes (0: all at once).
struct Decoded
{
    // What decode() returned. Bytes are gathered as they arrive, so some may be present even when
    // this is false.
    bool whole = false;
    QByteArray bytes;
};

Decoded decoded(const QByteArray &packed, qint64 size, qsizetype part = 0, Lh5Decoder &&decoder = Lh5Decoder())
{
    Decoded out;
    auto take = [&](QByteArrayView bytes) {
        out.bytes.append(bytes);
        return true;
    };
    if (part == 0) {
        out.whole = decoder.decode(packed, size, take);
    } else {
        qsizetype at = 0;
        auto next = [&]() {
            // Once the input is used up, the start equals packed.size() and the slice is empty, so
            // further calls stay in range and return an empty view.
            const QByteArrayView piece = QByteArrayView(packed).sliced(at, std::min(part, packed.size() - at));
            at += piece.size();
            return piece;
        };
        out.whole = decoder.decode(next, size, take);
    }
    return out;
}

// Zero block codes or a negative chain limit keep the encoder's default, while a chain limit of 0
// is passed on because it means literals only. Input the encoder does not pack gives an empty
// array, not a stream.
QByteArray packedWith(const QByteArray &data, int blockCodes = 0, int chainLimit = -1)
{
    Lh5Encoder::Settings settings;
    if (blockCodes > 0)
        settings.blockCodes = blockCodes;
    if (chainLimit >= 0)
        settings.chainLimit = chainLimit;
    const Lh5Encoder::Result result = Lh5Encoder(settings).encode(data);
    return result.outcome == Lh5Encoder::Outcome::Packed ? result.packed : QByteArray();
}

// Letters A to X occur 1, 1, 2, 3 and so on up to 46368 times, 121392 bytes in all. One unlimited
// Huffman tree over them would be 23 levels deep, well past 16 bits.
QByteArray fibonacciLiterals()
{
    QByteArray data;
    quint32 a = 1, b = 1;
    for (int s = 0; s < 24; ++s) {
        data.append(QByteArray(a, char('A' + s)));
        const quint32 n = a + b;
        a = b;
        b = n;
    }
    SeededRandom random(7);
    // Without the shuffle the letters would stand in sorted runs and a block could see just a few
    // of them. Mixed, each block's counts stay near Fibonacci proportion.
    std::shuffle(data.begin(), data.end(), random);
    return data;
}

// Written by jlha (`lha a`, LHA for Java), a writer other than ours.
const QByteArray JlhaText =
    "backup day of a entry journal a the backup backup a a and day backup day and journal entry day "
    "journal the journal the a and and and a day of entry journal day a backup the and the and and of "
    "and backup of journal the day of entry backup the the entry entry a a entry of entry";
const QByteArray JlhaStream = QByteArray::fromHex(
    "00484ab2ad286703370b352c4542c22f81e396fb9c8b522471a5363dfba7a4e3a94782327c272a9751a4a07e2779f2f2b8"
    "3bc8c641d62593a29316544155a8846d73542c6d9fff7db2b331d8aa0b698d8f6292b814eba62f94b28836b516278feac340");

} // namespace

class TestLh5Decoder final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every shape of stream the encoder makes comes back as it went in,
    // whole or handed over a few bytes at a time.
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("blockCodes"); // 0: the default
        QTest::addColumn<int>("chainLimit"); // -1: the default; 0: literals only
        QTest::newRow("AB x 10") << QByteArray("AB").repeated(10) << 0 << -1;
        QTest::newRow("100000 x a") << QByteArray(100000, 'a') << 0 << -1;
        QTest::newRow("prose") << TestData::prose(300000, 3) << 0 << -1;
        QTest::newRow("random data") << TestData::random(100000, 2) << 0 << -1;
        QTest::newRow("1000-code blocks") << TestData::prose(200000, 4) << 1000 << -1;
        // 65535 is the largest code count a block's 16-bit field can hold. At one code per byte,
        // the next row's 65536 bytes leave a single code for a second block.
        QTest::newRow("one 65535-code block") << TestData::counter(65535) << 65535 << -1;
        QTest::newRow("1-code tail after a 65535-code block") << TestData::counter(65536) << 65535 << -1;
        QTest::newRow("3-code tail") << TestData::counter(3003) << 1000 << -1;
        // Taken as one literal, 45 matches of 256 bytes and a rest of 7, this makes 47 codes. Cut
        // every 10 codes, the middle blocks repeat one and the same match.
        QTest::newRow("one-match blocks") << QByteArray(1 + 256 * 45 + 7, 'z') << 10 << -1;
        QTest::newRow("pieces side by side") << TestData::prose(3 * Lh5Encoder::PieceBytes + 12345, 14) << 0 << -1;
        // Matches would take letters out of the literal counts, so the chain limit of 0 turns them
        // off.
        QTest::newRow("Fibonacci counts (codes of 16 bits)") << fibonacciLiterals() << 0 << 0;
        const QByteArray window = TestData::random(8192, 5);
        // The repeated 300 bytes start exactly 8192 bytes after their original, the farthest an
        // LH5 match can reach.
        QTest::newRow("match at distance 8192") << window + window.left(300) << 0 << -1;
    }
    void roundTrip()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, blockCodes);
        QFETCH(int, chainLimit);
        const QByteArray packed = packedWith(data, blockCodes, chainLimit);
        // Stops here if the encoder did not pack the data, so that this does not look like a
        // decoder failure.
        QVERIFY(!packed.isEmpty());
        for (const qsizetype part : {qsizetype(0), qsizetype(1), qsizetype(777)}) {
            const Decoded out = decoded(packed, data.size(), part);
            QVERIFY2(out.whole, qPrintable(QStringLiteral("in parts of %1").arg(part)));
            QVERIFY(out.bytes == data);
        }
    }

    // One decoder serves member after member, whatever the one before it
    // was or how it ended.
    void decoderKeepsNothingBetweenStreams()
    {
        const QList<QByteArray> inputs = {
            TestData::prose(1000, 1),   TestData::counter(3001),       QByteArray(5000, 'z'),
            TestData::prose(200000, 2), QByteArray("AB").repeated(10), fibonacciLiterals(),
        };
        // Lives across both loops, so anything left by one stream can show in the next. The second
        // round also runs the first input after the last.
        Lh5Decoder decoder;
        for (int round = 0; round < 2; ++round) {
            for (const QByteArray &input : inputs) {
                // a damaged stream first, given up half way
                QVERIFY(!decoder.decode(TestData::random(500, round), 4000, [](QByteArrayView) { return true; }));
                QByteArray back;
                QVERIFY(decoder.decode(packedWith(input), input.size(), [&](QByteArrayView bytes) {
                    back.append(bytes);
                    return true;
                }));
                QVERIFY(back == input);
            }
        }
    }

    void otherWritersStream()
    {
        // Round trips alone would still pass if encoder and decoder shared a mistake; this stream
        // does not depend on our encoder.
        const Decoded out = decoded(JlhaStream, JlhaText.size());
        QVERIFY(out.whole);
        QCOMPARE(out.bytes, JlhaText);
    }

    // A stream that is not exactly the bytes asked for is never taken for
    // them: short, long, of another size, malformed, or damaged (a flipped
    // bit may still make a stream, but never of the same bytes).
    void refusesWhatIsNotExactlyTheBytes_data()
    {
        QTest::addColumn<QByteArray>("packed");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("mayMakeOtherBytes");
        const QByteArray data = TestData::prose(50000, 8);
        const QByteArray good = packedWith(data);
        const qint64 size = data.size();
        QTest::newRow("last byte missing") << good.chopped(1) << data << size << false;
        QTest::newRow("a byte too many") << good + QByteArray(1, '\0') << data << size << false;
        QTest::newRow("size one less") << good << data << size - 1 << false;
        QTest::newRow("size one more") << good << data << size + 1 << false;
        QTest::newRow("empty stream") << QByteArray() << data << size << false;
        QTest::newRow("block of no codes") << QByteArray(16, '\0') << data << size << false;
        const QByteArray ab = QByteArray("AB").repeated(10);
        QByteArray padded = packedWith(ab);
        // The packed AB stream ends in 0xac, so this makes it 0xad and changes nothing but
        // padding.
        padded[padded.size() - 1] = char(padded.back() | 1); // a pad bit set
        QTest::newRow("padding not zero") << padded << ab << qint64(ab.size()) << false;
        {
            // literal A, literal B, then a match 3 back: before the start
            Lh5Block block;
            block.addLiteral('A');
            block.addLiteral('B');
            // Two literals and a match of 18 make the 20 bytes asked for, so the size is right and
            // only the distance is wrong.
            block.addMatch(18, 3);
            BitWriter bits;
            block.write(bits);
            QTest::newRow("match before the start") << bits.take() << ab << qint64(ab.size()) << false;
        }
        {
            // a block shorter than libarchive takes: one literal in 7 bytes
            Lh5Block block;
            block.addLiteral('Q');
            BitWriter bits;
            block.write(bits);
            const QByteArray shortStream = bits.take();
            QVERIFY(shortStream.size() < Lh5Encoder::MinLastBlockBytes);
            QTest::newRow("last block too short for libarchive")
                << shortStream << QByteArray("Q") << qint64(1) << false;
        }
        QTest::newRow("garbage") << TestData::random(3000, 9) << data.left(5000) << qint64(5000) << false;
        for (const int at : {3, 40, 2000, 9000}) {
            QByteArray flipped = good;
            // Every index must lie inside the packed stream, so it has to stay longer than 9000
            // bytes. XOR with 0x08 changes exactly one bit.
            flipped[at] = char(flipped[at] ^ 0x08);
            QTest::addRow("bit flipped in byte %d", at) << flipped << data << size << true;
        }
    }
    void refusesWhatIsNotExactlyTheBytes()
    {
        QFETCH(QByteArray, packed);
        QFETCH(QByteArray, data);
        QFETCH(qint64, size);
        QFETCH(bool, mayMakeOtherBytes);
        const Decoded out = decoded(packed, size);
        // Raw LH5 data carries no checksum, so a flipped bit can leave a readable stream of the
        // right size; only the bytes then show the damage.
        if (mayMakeOtherBytes)
            QVERIFY(!out.whole || out.bytes != data);
        else
            QVERIFY(!out.whole);
    }

    void outputCanStop()
    {
        const QByteArray data = TestData::prose(200000, 10);
        int parts = 0;
        // The first part is accepted and the second refused. A count of exactly 2 shows that no
        // call follows the refusal, and the data must be large enough to come in at least two
        // parts.
        const bool whole =
            Lh5Decoder().decode(packedWith(data), data.size(), [&](QByteArrayView) { return ++parts < 2; });
        QVERIFY(!whole);
        QCOMPARE(parts, 2);
    }
};

QTEST_GUILESS_MAIN(TestLh5Decoder)
#include "tst_lh5decoder.moc"
