/*
 * Checks the code lengths that HuffmanCode makes from symbol counts, and the bit patterns it
 * derives from lengths alone. Fixed tables pin down exact results, including how ties fall.
 * Fibonacci and random counts are checked by rules instead: between them, unused symbols get
 * length 0, no code passes the limit, and the code space is filled exactly. The test methods share
 * helpers but no state.
 */
#include "archive/HuffmanCode.h"
#include "tests/support/SeededRandom.h"

#include <QTest>

#include <vector>

using namespace Quillory;

namespace {

// Kraft sum in units of 2^-16: a complete code sums to exactly 65536.
quint64 kraft(const std::vector<quint8> &lengths)
{
    quint64 sum = 0;
    for (quint8 len : lengths) {
        // Length 0 marks an unused symbol and takes no code space. Lengths 1, 2, 2 give 32768 +
        // 16384 + 16384 = 65536. A length above 16 would make the shift count negative.
        if (len)
            sum += quint64(1) << (16 - len);
    }
    return sum;
}

std::vector<quint32> fibonacciCounts(int symbols)
{
    std::vector<quint32> counts(symbols);
    quint32 a = 1, b = 1;
    for (int i = 0; i < symbols; ++i) {
        counts[i] = a;
        const quint32 next = a + b;
        a = b;
        b = next;
    }
    return counts;
}

} // namespace

class TestHuffmanCode final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lengths_data()
    {
        QTest::addColumn<std::vector<quint32>>("counts");
        QTest::addColumn<std::vector<quint8>>("expected");
        QTest::newRow("two symbols") << std::vector<quint32>{5, 0, 9} << std::vector<quint8>{1, 0, 1};
        QTest::newRow("skewed") << std::vector<quint32>{1, 1, 2, 4} << std::vector<quint8>{3, 3, 2, 1};
        // equal counts: the lower symbol gets the shorter code
        QTest::newRow("ties") << std::vector<quint32>{1, 1, 1} << std::vector<quint8>{1, 2, 2};
        QTest::newRow("T table of the AB vector")
            << std::vector<quint32>{0, 0, 2, 1, 2} << std::vector<quint8>{0, 0, 1, 2, 2};
        QTest::newRow("flat") << std::vector<quint32>(8, 3) << std::vector<quint8>(8, 3);
    }
    void lengths()
    {
        QFETCH(std::vector<quint32>, counts);
        QFETCH(std::vector<quint8>, expected);
        QCOMPARE(HuffmanCode::lengths(counts, 16), expected);
    }

    // Counts in Fibonacci proportion make the unlimited tree as deep as
    // there are symbols; readers take no code longer than 16 bits.
    void lengthLimit_data()
    {
        // Left unlimited, 20 symbols would reach 19 bits and 14 would reach 13, so every row has
        // codes that must be shortened.
        QTest::addColumn<int>("symbols");
        QTest::addColumn<int>("maxLength");
        QTest::newRow("20 symbols, limit 16") << 20 << 16;
        QTest::newRow("30 symbols, limit 16") << 30 << 16;
        QTest::newRow("14 symbols, limit 5") << 14 << 5;
        QTest::newRow("19 symbols, limit 7") << 19 << 7;
    }
    void lengthLimit()
    {
        QFETCH(int, symbols);
        QFETCH(int, maxLength);
        const std::vector<quint32> counts = fibonacciCounts(symbols);
        const std::vector<quint8> lengths = HuffmanCode::lengths(counts, maxLength);
        quint64 sum = 0;
        for (int s = 0; s < symbols; ++s) {
            QVERIFY2(lengths[s] >= 1 && lengths[s] <= maxLength, qPrintable(QString::number(lengths[s])));
            sum += quint64(1) << (maxLength - lengths[s]);
            // a more frequent symbol never gets a longer code
            if (s > 0)
                QVERIFY(lengths[s] <= lengths[s - 1]);
        }
        // Equality means that no bit pattern is left over and none is claimed twice.
        QCOMPARE(sum, quint64(1) << maxLength);
    }

    void everyCodeIsComplete()
    {
        // a spread of count shapes, including large and lopsided ones
        std::vector<quint32> counts(510, 0);
        SeededRandom random;
        for (int round = 0; round < 50; ++round) {
            for (quint32 &c : counts) {
                const quint32 r = random.bounded(1 << 16);
                // About one count in five is zero, multiples of 97 grow to as much as 65 million,
                // and the rest stay below round + 2, so early rounds are full of ties.
                c = (r % 5 == 0) ? 0 : (r % 97 == 0 ? r * 1000 : r % (round + 2));
            }
            // Guarantees two used symbols, as a lone code of 1 bit would sum to just 32768. The
            // two indexes never meet, since round stays below 50.
            counts[round] = 1;
            counts[509 - round] = 1;
            const std::vector<quint8> lengths = HuffmanCode::lengths(counts, 16);
            for (std::size_t s = 0; s < counts.size(); ++s)
                QCOMPARE(lengths[s] != 0, counts[s] != 0);
            QCOMPARE(kraft(lengths), quint64(65536));
        }
    }

    void canonicalCodes()
    {
        // lengths 2,1,3,3 for symbols 0..3: by length then symbol:
        // 1 -> 0, 0 -> 10, 2 -> 110, 3 -> 111
        const std::vector<quint8> lengths{2, 1, 3, 3, 0};
        const std::vector<quint16> codes = HuffmanCode::codes(lengths);
        // Codes are right-aligned. The unused symbol 4 has code 0 just like symbol 1, so only the
        // length tells them apart.
        QCOMPARE(codes, (std::vector<quint16>{0b10, 0b0, 0b110, 0b111, 0}));
    }
};

QTEST_GUILESS_MAIN(TestHuffmanCode)
#include "tst_huffmancode.moc"
