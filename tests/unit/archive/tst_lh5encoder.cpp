#include "archive/Lh5Encoder.h"
#include "tests/unit/archive/TestData.h"

#include <QTest>
#include <QThread>

using namespace Quillory;

namespace {

// Text whose pieces differ from one another, so that a piece joined in the
// wrong place shows.
QByteArray varied(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char('a' + (i * i / 3 + i / 11) % 23);
    return data;
}

// The stream encodeStream() writes for `data`, read from memory in pieces.
struct Streamed
{
    Lh5Encoder::Outcome outcome = Lh5Encoder::Outcome::Packed;
    QByteArray packed;
    QByteArray consumed;
    qint64 packedBytes = -1;
};

Streamed streamed(const Lh5Encoder &encoder, const QByteArray &data, qint64 failReadAt = -1, qint64 failWriteAfter = -1)
{
    Streamed out;
    auto read = [&](qint64 offset, char *into, qsizetype size) {
        if (failReadAt >= offset && failReadAt < offset + size)
            return false;
        std::copy_n(data.constData() + offset, size, into);
        return true;
    };
    auto write = [&](QByteArrayView bytes) {
        if (failWriteAfter >= 0 && out.packed.size() + bytes.size() > failWriteAfter)
            return false;
        out.packed.append(bytes);
        return true;
    };
    auto consumed = [&](QByteArrayView input) { out.consumed.append(input); };
    out.outcome = encoder.encodeStream(data.size(), read, write, consumed, {}, &out.packedBytes);
    return out;
}

Lh5Encoder::Settings withThreads(int threads)
{
    Lh5Encoder::Settings settings;
    settings.threads = threads;
    return settings;
}

// Input of two pieces is packed on one thread, on two, and on more
// threads than it has pieces.
void addThreadRows()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("two threads") << 2;
    QTest::newRow("more threads than pieces") << 4;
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

    // Pieces are packed on as many threads as asked for; the stream must
    // not depend on their number nor on which thread finished first.
    void sameStreamOnAnyNumberOfThreads_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
        QTest::newRow("4") << 4;
    }
    void sameStreamOnAnyNumberOfThreads()
    {
        QFETCH(int, threads);
        const QByteArray data = varied(3 * Lh5Encoder::PieceBytes + 4321);
        static const QByteArray alone = Lh5Encoder(withThreads(1)).encode(data).packed;
        QVERIFY(!alone.isEmpty());
        for (int round = 0; round < 3; ++round)
            QCOMPARE(Lh5Encoder(withThreads(threads)).encode(data).packed, alone);
    }

    // One scratch serves member after member: nothing an earlier input
    // left in it may change the stream of a later one.
    void scratchKeepsNothingBetweenInputs()
    {
        const QList<QByteArray> inputs = {
            TestData::prose(1000, 1),
            TestData::counter(3001),
            QByteArray(5000, 'z'),
            TestData::random(20000, 2),
            TestData::prose(700, 1), // the first input's start again
            varied(2 * Lh5Encoder::PieceBytes + 5),
            QByteArray("AB").repeated(10),
            TestData::prose(9000, 3),
        };
        const Lh5Encoder encoder;
        Lh5Encoder::Scratch scratch;
        for (int round = 0; round < 2; ++round) {
            for (const QByteArray &input : inputs) {
                const Lh5Encoder::Result fresh = encoder.encode(input);
                const Lh5Encoder::Result reused = encoder.encode(input, scratch);
                QCOMPARE(reused.outcome, fresh.outcome);
                QCOMPARE(reused.packed, fresh.packed);
            }
        }
    }

    // Read piece by piece and written as it goes, the stream is the one
    // made from memory, and the input is handed back in order.
    void streamedAsFromMemory_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("threads");
        QTest::newRow("one piece") << TestData::prose(300000, 4) << 2;
        QTest::newRow("pieces and a long last one") << varied(3 * Lh5Encoder::PieceBytes + 12345) << 2;
        QTest::newRow("pieces on one thread") << varied(2 * Lh5Encoder::PieceBytes + 77) << 1;
        QTest::newRow("pieces on four threads") << TestData::prose(5 * Lh5Encoder::PieceBytes + 3, 5) << 4;
        // only a broken last match gives a last block long enough
        QTest::newRow("one long run") << QByteArray(2 * Lh5Encoder::PieceBytes + 77, 'r') << 2;
    }
    void streamedAsFromMemory()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, threads);
        const Lh5Encoder encoder(withThreads(threads));
        const Streamed out = streamed(encoder, data);
        QCOMPARE(out.outcome, Lh5Encoder::Outcome::Packed);
        QCOMPARE(out.packed, encoder.encode(data).packed);
        QCOMPARE(out.packedBytes, qint64(out.packed.size()));
        QVERIFY(out.consumed == data);
    }

    void streamStopsOnFailure_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<qint64>("failReadAt");
        QTest::addColumn<qint64>("failWriteAfter");
        QTest::addColumn<Lh5Encoder::Outcome>("outcome");
        const qint64 third = 2 * Lh5Encoder::PieceBytes + 100;
        QTest::newRow("unreadable third piece, one thread")
            << 1 << third << qint64(-1) << Lh5Encoder::Outcome::InputFailed;
        QTest::newRow("unreadable third piece, two threads")
            << 2 << third << qint64(-1) << Lh5Encoder::Outcome::InputFailed;
        QTest::newRow("refused write, one thread") << 1 << qint64(-1) << qint64(1000) << Lh5Encoder::Outcome::Cancelled;
        QTest::newRow("refused write, two threads")
            << 2 << qint64(-1) << qint64(1000) << Lh5Encoder::Outcome::Cancelled;
    }
    void streamStopsOnFailure()
    {
        QFETCH(int, threads);
        QFETCH(qint64, failReadAt);
        QFETCH(qint64, failWriteAfter);
        QFETCH(Lh5Encoder::Outcome, outcome);
        const QByteArray data = varied(4 * Lh5Encoder::PieceBytes);
        const Streamed out = streamed(Lh5Encoder(withThreads(threads)), data, failReadAt, failWriteAfter);
        QCOMPARE(out.outcome, outcome);
        if (failReadAt >= 0)
            QVERIFY(out.consumed.size() <= failReadAt);
    }

    // A failure met while a piece is packed (out of memory, say) reaches
    // the caller, whichever thread met it, with nothing of the pieces
    // after it handed on.
    void failureInAPieceReachesTheCaller_data() { addThreadRows(); }
    void failureInAPieceReachesTheCaller()
    {
        QFETCH(int, threads);
        const QByteArray data = varied(2 * Lh5Encoder::PieceBytes + 300000);
        const qint64 failAt = Lh5Encoder::PieceBytes + 100; // in the second piece
        auto read = [&](qint64 offset, char *into, qsizetype size) {
            if (failAt >= offset && failAt < offset + size)
                throw std::bad_alloc();
            std::copy_n(data.constData() + offset, size, into);
            return true;
        };
        auto write = [](QByteArrayView) { return true; };
        QByteArray consumed;
        auto consume = [&](QByteArrayView input) { consumed.append(input); };
        const Lh5Encoder encoder(withThreads(threads));
        qint64 packedBytes = 0;
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc,
                                 encoder.encodeStream(data.size(), read, write, consume, {}, &packedBytes));
        QVERIFY(consumed.size() <= failAt);
        QVERIFY(data.startsWith(consumed));
    }

    // Progress comes from the calling thread alone, however the pieces are
    // shared out: helper threads that take every piece must not leave the
    // caller silent until the end.
    void progressAndCancel_data() { addThreadRows(); }
    void progressAndCancel()
    {
        QFETCH(int, threads);
        const QByteArray data = TestData::prose(2 * Lh5Encoder::PieceBytes + 300000, 6);
        Lh5Encoder::Settings settings = withThreads(threads);
        settings.blockCodes = 1000;
        const Qt::HANDLE caller = QThread::currentThreadId();
        QList<qint64> seen;
        bool elsewhere = false;
        const Lh5Encoder::Result all = Lh5Encoder(settings).encode(data, [&](qint64 done) {
            seen.append(done);
            elsewhere = elsewhere || QThread::currentThreadId() != caller;
            return true;
        });
        QCOMPARE(all.outcome, Lh5Encoder::Outcome::Packed);
        QVERIFY(!elsewhere);
        QVERIFY2(seen.size() > 10, qPrintable(QString::number(seen.size())));
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QCOMPARE(seen.last(), qint64(data.size()));
        // reports while the work goes on, not only once it is all done
        QVERIFY(seen[seen.size() / 2] < data.size());

        int calls = 0;
        const Lh5Encoder::Result stopped = Lh5Encoder(settings).encode(data, [&](qint64) { return ++calls < 2; });
        QCOMPARE(stopped.outcome, Lh5Encoder::Outcome::Cancelled);
        QCOMPARE(calls, 2);
    }
};

QTEST_GUILESS_MAIN(TestLh5Encoder)
#include "tst_lh5encoder.moc"
