#include "Lh5Encoder.h"

#include <QTest>

namespace {

// i * i + add in 32 bits, wrapping around as two's complement: the squares
// of the positions of a few pieces overflow, which is what keeps the test
// data from repeating. Computed unsigned, where the wrap is defined.
qint32 wrappedSquare(int i, int add = 0)
{
    return qint32(quint32(i) * quint32(i) + quint32(add));
}

} // namespace

class TestLh5Encoder final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Worked out by hand from the format and accepted by all three
    // readers: N = 3; literal A, literal B, a match of 18 at distance 2.
    void handCheckedStream()
    {
        const Lh5Encoder::Result result = Lh5Encoder().encode(QByteArray("AB").repeated(10));
        QCOMPARE(result.outcome, Lh5Encoder::Outcome::Packed);
        QCOMPARE(result.packed.toHex(' '), QByteArray("00 03 28 04 4a 20 16 d9 71 80 ac"));
    }

    // Streams under 8 bytes are refused by libarchive; a single byte
    // cannot make a longer one.
    void tooShortForEveryReader()
    {
        const Lh5Encoder::Result result = Lh5Encoder().encode(QByteArray("Q"));
        QCOMPARE(result.outcome, Lh5Encoder::Outcome::Unsuitable);
        QVERIFY(result.packed.isEmpty());
    }

    // Pieces are packed on as many threads as there are cores; the stream
    // must not depend on which thread finished first.
    void samePiecesSameStream()
    {
        QByteArray data;
        for (int i = 0; i < 3 * Lh5Encoder::PieceBytes; ++i)
            data.append(char('a' + (wrappedSquare(i) / 3 + i / 11) % 23));
        const Lh5Encoder::Result first = Lh5Encoder().encode(data);
        QCOMPARE(first.outcome, Lh5Encoder::Outcome::Packed);
        for (int round = 0; round < 3; ++round)
            QCOMPARE(Lh5Encoder().encode(data).packed, first.packed);
    }

    void progressAndCancel()
    {
        // more than one piece, so that the other threads' work is counted
        QByteArray data;
        for (int i = 0; i < 2 * Lh5Encoder::PieceBytes + 300000; ++i)
            data.append(char('a' + wrappedSquare(i, i / 7) % 26));
        Lh5Encoder::Settings settings;
        settings.blockCodes = 1000;
        QList<qint64> seen;
        const Lh5Encoder::Result all = Lh5Encoder(settings).encode(data, [&](qint64 done) {
            seen.append(done);
            return true;
        });
        QCOMPARE(all.outcome, Lh5Encoder::Outcome::Packed);
        QVERIFY(seen.size() > 2);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QCOMPARE(seen.last(), qint64(data.size()));

        int calls = 0;
        const Lh5Encoder::Result stopped = Lh5Encoder(settings).encode(data, [&](qint64) { return ++calls < 2; });
        QCOMPARE(stopped.outcome, Lh5Encoder::Outcome::Cancelled);
        QCOMPARE(calls, 2);
    }
};

QTEST_GUILESS_MAIN(TestLh5Encoder)
#include "tst_lh5encoder.moc"
