/*
 * Checks the LHA header code from both sides: archives made by jlha must be read correctly, and
 * headers built by level2() must come back through read() with the fields they were given. Most
 * tests are QTest pairs, where a _data function fills a table and the function of the same name
 * runs once per row. Whole archives go through the walker, directly or by way of readAll(), while
 * single headers go straight to LhaHeader::read(). The member() helper supplies the sample fields,
 * and its packed size of 1234 is why tests append 1234 filler bytes.
 */
#include "archive/Crc16.h"
#include "archive/LhaHeader.h"
#include "archive/LhaMemberWalker.h"
#include "tests/unit/archive/TestData.h"

#include <QtEndian>

#include <QTest>

using namespace Quillory;

namespace {

// Members read back from a whole archive, stopping at the closing zero.
QList<LhaMember> readAll(const QByteArray &archive, LhaHeader::Problem *problem)
{
    QList<LhaMember> members;
    LhaMemberWalker walker(archive);
    // The walk ends with an empty optional both at a proper end and at a failure, so the problem
    // has to be asked for after the loop to tell the two apart.
    while (const std::optional<LhaMember> member = walker.next())
        members.append(*member);
    *problem = walker.problem();
    return members;
}

// jlha's level-2 header of hello.txt (49 bytes packed to 40), followed
// here by 40 stand-in data bytes and the closing zero.
QByteArray jlhaLevel2()
{
    // Numbers are little-endian: 2b00 is a header of 43 bytes, made of 26 fixed bytes, a 5-byte
    // extension (type 00, the header CRC) and a 12-byte one (type 01, the name). An extension's
    // length counts its type byte and the two bytes that give the next length, so hello.txt takes
    // 1 + 9 + 2 = 12. The last 0000 ends the chain.
    return QByteArray::fromHex("2b00"
                               "2d6c68352d"
                               "28000000"
                               "31000000"
                               "257d9365"
                               "20"
                               "02"
                               "c27d"
                               "00"
                               "0500"
                               "006cac"
                               "0c00"
                               "0168656c6c6f2e747874"
                               "0000")
           + QByteArray(40, 'x') + QByteArray(1, '\0');
}

// Sample fields for one regular file. They describe no real data, so tests built on them can check
// headers but cannot unpack anything.
LhaMember member(const QByteArray &path)
{
    LhaMember m;
    m.method = QByteArrayLiteral("-lh5-");
    m.packedSize = 1234;
    m.originalSize = 5678;
    m.mtime = 974678400;
    m.dataCrc = 0xBEEF;
    m.path = path;
    m.codePage = LhaMember::CodePage932;
    // Octal: 0100000 marks a regular file and 0644 is rw-r--r--.
    m.unixMode = 0100644;
    return m;
}

} // namespace

class TestLhaHeader final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsJlhaLevel2()
    {
        const QByteArray archive = jlhaLevel2();
        LhaHeader::Problem problem;
        const QList<LhaMember> members = readAll(archive, &problem);
        QCOMPARE(problem, LhaHeader::Problem::None);
        QCOMPARE(members.size(), 1);
        const LhaMember &m = members.first();
        QCOMPARE(m.path, QByteArray("hello.txt"));
        QCOMPARE(m.method, QByteArray("-lh5-"));
        QCOMPARE(m.packedSize, 40u);
        QCOMPARE(m.originalSize, 49u);
        // A level-2 header holds plain Unix time: the bytes 25 7d 93 65, lowest first, are
        // 0x65937D25, which is 1704164645.
        QCOMPARE(m.mtime, 1704164645u);
        QCOMPARE(m.dataCrc, quint16(0x7DC2));
        // The total covers header and data but not the closing zero, so it is 83 of the 84 bytes
        // above.
        QCOMPARE(m.totalSize, qint64(43 + 40));
    }

    // Where a walk through a whole archive stops: at the closing zero, at the
    // end of the bytes, or at the first header it cannot read, whose offset
    // the archiver's message names.
    void walkStops_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("members");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<LhaHeader::Problem>("problem");
        const QByteArray whole = TestData::jlhaArchive(1);
        // The size byte of a level-1 header leaves out the first two bytes, hence 0x1e + 2 = 32.
        // The second member starts at 32 + 11 = 43.
        const qint64 second = 0x1e + 2 + 0x0b; // first header and data: 32 + 11 bytes
        QByteArray damaged = whole;
        // Changing the level also upsets the header's checksum, so this row demands that the level
        // be judged before the checksum.
        damaged[second + 20] = 3; // the second header's level
        // The walk stops on the closing zero and not behind it, so the offset is whole.size() - 1
        // here. Without the zero the same number is the end of the shortened bytes.
        QTest::newRow("closing zero") << whole << 2 << qint64(whole.size() - 1) << LhaHeader::Problem::None;
        QTest::newRow("no closing zero") << whole.chopped(1) << 2 << qint64(whole.size() - 1)
                                         << LhaHeader::Problem::None;
        QTest::newRow("bytes after the zero")
            << whole + "junk" << 2 << qint64(whole.size() - 1) << LhaHeader::Problem::None;
        QTest::newRow("second header damaged") << damaged << 1 << second << LhaHeader::Problem::UnsupportedLevel;
        // Only 30 bytes of the second member are left. It is not counted, and the offset stays at
        // its start, 43.
        QTest::newRow("cut inside the second member")
            << whole.left(second + 30) << 1 << second << LhaHeader::Problem::Truncated;
        QTest::newRow("empty") << QByteArray() << 0 << qint64(0) << LhaHeader::Problem::None;
    }
    void walkStops()
    {
        QFETCH(QByteArray, archive);
        QFETCH(int, members);
        QFETCH(qint64, offset);
        QFETCH(LhaHeader::Problem, problem);
        LhaMemberWalker walker(archive);
        int read = 0;
        while (walker.next())
            ++read;
        QCOMPARE(read, members);
        QCOMPARE(walker.offset(), offset);
        QCOMPARE(walker.problem(), problem);
        QVERIFY(!walker.next()); // a stopped walk stays stopped
    }

    void readsOlderLevels_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("level");
        QTest::newRow("level 0") << TestData::jlhaArchive(0) << 0;
        QTest::newRow("level 1") << TestData::jlhaArchive(1) << 1;
    }
    void readsOlderLevels()
    {
        QFETCH(QByteArray, archive);
        QFETCH(int, level);
        LhaHeader::Problem problem;
        const QList<LhaMember> members = readAll(archive, &problem);
        QCOMPARE(problem, LhaHeader::Problem::None);
        QCOMPARE(members.size(), 2);
        QCOMPARE(members[0].level, level);
        QCOMPARE(members[0].path, QByteArray("h.txt"));
        QCOMPARE(members[1].path, QByteArray("d/s.txt"));
        QCOMPARE(members[1].originalSize, 4u);
        // The packed size must be the bare data, the 4 bytes of "sub\n". In a level-1 header the
        // stored size also counts the extension headers, which the reader has to take off.
        QCOMPARE(members[1].packedSize, 4u);
        // the extents must cover the archive exactly up to its closing zero
        const qint64 end = members[1].offset + members[1].totalSize;
        QCOMPARE(end, archive.size() - 1);
        // Both files are stored unpacked, so the tail of each extent can be compared as text. A
        // wrong offset or size would show other bytes.
        QCOMPARE(archive.mid(end - 4, 4), QByteArray("sub\n"));
        QCOMPARE(archive.mid(members[0].offset + members[0].totalSize - 6, 6), QByteArray("hello\n"));
    }

    // What we write, we must read back the same, whatever the path.
    void writtenHeaderReadsBack_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<int>("codePage");
        QTest::newRow("plain") << QByteArray("Quillory.ini") << false << 932;
        // The literal is split because a hex escape takes in every hex digit that follows:
        // "\x4e11" would be one escape, not the byte 4e and the text 11.
        QTest::newRow("folders in code page 932") << QByteArray("2000\x94\x4e/11\x8c\x8e/2000\x94\x4e"
                                                                "11\x8c\x8e"
                                                                "20\x93\xfa.TXT")
                                                  << false << 932;
        // 0x5C as the second byte of a two-byte character is no separator
        QTest::newRow("second byte 0x5C") << QByteArray("\x95\x5c/\x83\x5c.txt") << false << 932;
        QTest::newRow("UTF-8 name") << QByteArray("caf\xc3\xa9/na\xc3\xafve.txt") << false << 65001;
        QTest::newRow("directory") << QByteArray("2000\x94\x4e/11\x8c\x8e") << true << 932;
    }
    void writtenHeaderReadsBack()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, directory);
        QFETCH(int, codePage);
        LhaMember m = member(path);
        m.codePage = quint32(codePage);
        // The mode from member() stays that of a regular file and the path has no closing slash,
        // so neither can be what makes the member read back as a directory.
        if (directory) {
            m.method = QByteArrayLiteral("-lhd-");
            m.isDirectory = true;
            m.packedSize = m.originalSize = 0;
        }
        const QByteArray header = LhaHeader::level2(m);
        QVERIFY(!header.isEmpty());
        // Offset 19 is 0x20 in jlha's header too. Offset 23 names the system that wrote the
        // header, U for Unix.
        QCOMPARE(quint8(header[19]), quint8(0x20));
        QCOMPARE(header[23], 'U');

        // read() wants the data to be present, or it reports Truncated. A directory has packed
        // size 0, so there the archive is the header alone.
        QByteArray archive = header + QByteArray(m.packedSize, 'd');
        LhaHeader::Problem problem;
        const std::optional<LhaMember> back = LhaHeader::read(archive, 0, &problem);
        QVERIFY(back);
        QCOMPARE(back->path, path);
        QCOMPARE(back->isDirectory, directory);
        QCOMPARE(back->method, m.method);
        QCOMPARE(back->packedSize, m.packedSize);
        QCOMPARE(back->originalSize, m.originalSize);
        QCOMPARE(back->mtime, m.mtime);
        // 0xBEEF must come back even for the directory, which has no data: read() hands the stored
        // value on and leaves checking it to others.
        QCOMPARE(back->dataCrc, m.dataCrc);
        QCOMPARE(back->codePage, m.codePage);
        QCOMPARE(back->unixMode, m.unixMode);
        QCOMPARE(back->totalSize, archive.size());
    }

    // 7-Zip takes a level-2 header whose size ends in a 0x00 byte as
    // padded; the header CRC extension grows by a byte instead.
    void headerSizeNeverEndsInZeroByte()
    {
        // Each added letter lengthens the header by a byte, so 600 lengths carry its size past
        // both 256 and 512, where the low byte would be zero.
        for (int nameLength = 1; nameLength <= 600; ++nameLength) {
            const QByteArray path = QByteArray(nameLength, 'n');
            const QByteArray header = LhaHeader::level2(member(path));
            QVERIFY(!header.isEmpty());
            const int size = qFromLittleEndian<quint16>(header.constData());
            QCOMPARE(size, header.size());
            QVERIFY2((size & 0xFF) != 0, qPrintable(QString::number(nameLength)));
            LhaHeader::Problem problem;
            const std::optional<LhaMember> back = LhaHeader::read(header + QByteArray(1234, 'd'), 0, &problem);
            QVERIFY2(back, qPrintable(QString::number(nameLength)));
            QCOMPARE(back->path, path);
        }
    }

    // Several rows break more than one rule at once, so the table also fixes which problem wins:
    // the method is judged before the level, and the level before the CRC.
    void damageIsReported_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<LhaHeader::Problem>("problem");

        const QByteArray good = LhaHeader::level2(member("entry.txt")) + QByteArray(1234, 'd');
        QByteArray flipped = good;
        // The changed name is still a readable one, so nothing but the CRC can give the damage
        // away.
        flipped[33] = char(flipped[33] ^ 0x01); // a byte of the file name
        QByteArray level3 = good;
        level3[20] = 3;
        QByteArray level0 = TestData::jlhaArchive(0);
        // Offset 8 is the second byte of the packed size, so the flip changes it by 0x40 * 256 =
        // 16384. That much data is not there, yet the answer must be BadChecksum: the size may not
        // be believed before the checksum has been tested.
        level0[8] = char(level0[8] ^ 0x40); // the packed size, under the checksum

        QTest::newRow("header CRC") << flipped << LhaHeader::Problem::BadChecksum;
        QTest::newRow("cut inside the header") << good.left(40) << LhaHeader::Problem::Truncated;
        QTest::newRow("cut inside the data") << good.left(good.size() - 1) << LhaHeader::Problem::Truncated;
        QTest::newRow("level 3") << level3 << LhaHeader::Problem::UnsupportedLevel;
        QTest::newRow("level 0 checksum") << level0 << LhaHeader::Problem::BadChecksum;
        // Offsets 2 to 6, where the method belongs, hold "rbage". Offset 20 holds 'H', which is no
        // level either, but the method is reported first.
        QTest::newRow("no method") << QByteArray("garbage that is no LHA header at all")
                                   << LhaHeader::Problem::Malformed;
    }
    void damageIsReported()
    {
        QFETCH(QByteArray, archive);
        QFETCH(LhaHeader::Problem, problem);
        LhaHeader::Problem got;
        QVERIFY(!LhaHeader::read(archive, 0, &got));
        QCOMPARE(got, problem);
    }

    // An archive read through a window that moves along it: only the
    // header need lie in the window, the data only in the archive. A
    // header running past a window that is not the archive's end is too
    // large for us; past one that is, cut short.
    void readsThroughAWindow_data()
    {
        QTest::addColumn<int>("windowBytes");
        // Counted from the header's first byte to the end of the archive, not from the end of the
        // window.
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<LhaHeader::Problem>("problem");
        const int header = int(LhaHeader::level2(member("entry.txt")).size());
        QTest::newRow("header in the window, data beyond")
            << header << qint64(header + 1234) << LhaHeader::Problem::None;
        QTest::newRow("data past the archive's end")
            << header << qint64(header + 1233) << LhaHeader::Problem::Truncated;
        // The window is one byte short while the archive goes on, so this is Malformed. In the
        // next row the archive ends with the window, and the same bytes are Truncated.
        QTest::newRow("header past the window") << header - 1 << qint64(header + 1234) << LhaHeader::Problem::Malformed;
        QTest::newRow("header past the archive's end")
            << header - 1 << qint64(header - 1) << LhaHeader::Problem::Truncated;
    }
    void readsThroughAWindow()
    {
        QFETCH(int, windowBytes);
        QFETCH(qint64, remaining);
        QFETCH(LhaHeader::Problem, problem);
        const QByteArray bytes = LhaHeader::level2(member("entry.txt")) + QByteArray(1234, 'd');
        LhaHeader::Problem got = LhaHeader::Problem::None;
        // 777 is the header's place in the archive. It must come back as the member's offset but
        // must not be used to index the window, whose first byte is already the header's.
        const std::optional<LhaMember> read =
            LhaHeader::read(QByteArrayView(bytes).first(windowBytes), 777, remaining, &got);
        QCOMPARE(got, problem);
        QCOMPARE(read.has_value(), problem == LhaHeader::Problem::None);
        if (read) {
            QCOMPARE(read->offset, qint64(777));
            QCOMPARE(read->totalSize, qint64(bytes.size()));
            QCOMPARE(read->path, QByteArray("entry.txt"));
        }
    }

    void fits_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("fits");
        QTest::newRow("name") << QByteArray("a.txt") << true;
        QTest::newRow("folders") << QByteArray("a/b/c.txt") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("leading slash") << QByteArray("/a.txt") << false;
        QTest::newRow("empty folder") << QByteArray("a//b.txt") << false;
        QTest::newRow("no name") << QByteArray("a/") << false;
        // 0xFF separates folders inside the header, so a name holding it would read back as a
        // different path.
        QTest::newRow("0xFF in a name") << QByteArray("a\xff.txt") << false;
        // the folder field holds the folders and a closing 0xFF
        QTest::newRow("folder field of 1024 bytes") << QByteArray(1023, 'f') + "/n" << true;
        QTest::newRow("folder field of 1025 bytes") << QByteArray(1024, 'f') + "/n" << false;
        // With its type byte and the two bytes of the next length, this name makes an extension of
        // 1 + 4093 + 2 = 4096 bytes.
        QTest::newRow("name of 4093 bytes") << QByteArray(4093, 'n') << true;
        QTest::newRow("name of 4094 bytes") << QByteArray(4094, 'n') << false;
    }
    void fits()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, fits);
        QCOMPARE(LhaHeader::fits(path), fits);
        // level2() must refuse exactly the paths that fits() refuses, and it says so with an empty
        // result, which callers have to check for.
        QCOMPARE(LhaHeader::level2(member(path)).isEmpty(), !fits);
    }
};

// Runs without a display. The moc file is included below because a Q_OBJECT class defined in a
// .cpp file needs its generated code in the same file.
QTEST_GUILESS_MAIN(TestLhaHeader)
#include "tst_lhaheader.moc"
