/*
 * Checks CRC-16 sums against fixed values, and checks that data added in slices of uneven length
 * ends in the same value as one call over the whole.
 */
#include "archive/Crc16.h"

#include <QTest>

using namespace Quillory;

class TestCrc16 final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void knownValues_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("crc");
        QTest::newRow("check string") << QByteArray("123456789") << 0xBB3D;
        QTest::newRow("empty") << QByteArray() << 0x0000;
        QTest::newRow("A") << QByteArray("A") << 0x30C0;
        QTest::newRow("abc") << QByteArray("abc") << 0x9738;
    }
    void knownValues()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, crc);
        QCOMPARE(Crc16::of(input), quint16(crc));
    }

    // Data arrives in reads of any size; the sum must not depend on them.
    void piecesGiveTheSameValue()
    {
        QByteArray data;
        for (int i = 0; i < 5000; ++i)
            data.append(char((i * 7919) >> 3));
        Crc16 crc;
        // The slice start moves on by the old step before the step changes: 1, 4, 13, 40, 121,
        // 364, then 72, since 1092 % 1021 is 71. min() cuts the last slice at the end of the data.
        for (qsizetype at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 1021 + 1)
            crc.add(QByteArrayView(data).sliced(at, std::min(step, data.size() - at)));
        QCOMPARE(crc.value(), Crc16::of(data));
    }
};

QTEST_GUILESS_MAIN(TestCrc16)
#include "tst_crc16.moc"
