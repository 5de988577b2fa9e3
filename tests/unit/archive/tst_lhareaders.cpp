// The writer against real readers: lhasa, 7-Zip and bsdtar must test
// every archive without complaint and give back the exact names and bytes.

#include "archive/LhaMemberWalker.h"
#include "archive/LhaWriter.h"
#include "tests/support/Cp932Name.h"
#include "tests/support/ReaderCheck.h"
#include "tests/support/SeededRandom.h"
#include "tests/unit/archive/TestData.h"

#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>

using namespace Quillory;

namespace {

// One entry to pack and to expect back. A directory's data is not used.
struct Item
{
    // Folders are separated by slashes. This is the name as text; the bytes that go into the
    // archive are made from it in writeArchive().
    QString path;
    QByteArray data;
    bool directory = false;
};

constexpr quint32 Mtime = 974678400; // 2000-11-20 00:00:00 UTC

// Writes the items as an archive; the members read back from it.
QList<LhaMember> writeArchive(const QString &file, const QList<Item> &items, LhaWriter::Method method,
                              const Lh5Encoder::Settings &settings, QString *error)
{
    // Nothing appears under the final name until commit(), so an early return leaves no
    // half-written archive behind.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return {};
    }
    LhaWriter writer(&out, settings);
    for (const Item &item : items) {
        LhaWriter::FileAttributes attributes;
        attributes.mtime = Mtime;
        // The code page tells readers how to decode the stored name, so it must agree with the
        // bytes from storedPath(). A name that code page 932 cannot hold, such as one with Hangul,
        // is marked as UTF-8.
        attributes.codePage = Cp932Name::encode(item.path) ? LhaMember::CodePage932 : LhaMember::CodePageUtf8;
        const QByteArray stored = Cp932Name::storedPath(item.path);
        // The method counts for files only; directories are expected to come out as -lhd- whatever
        // was asked for.
        const bool ok = item.directory ? writer.addDirectory(stored, attributes)
                                       : writer.addFile(stored, item.data, attributes, method);
        if (!ok) {
            *error = writer.errorString();
            return {};
        }
    }
    // finish() has to come before commit(), which closes the file and puts it in place. After that
    // nothing more can be written.
    if (!writer.finish() || !out.commit()) {
        *error = out.errorString();
        return {};
    }

    // Reads the committed file again, so the checks see what the readers will see. If it could not
    // be opened, the archive would be empty and fail below, as the walker's offset of 0 is not 0 -
    // 1.
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    const QByteArray archive = in.readAll();
    QList<LhaMember> members;
    LhaMemberWalker walker(archive);
    while (const std::optional<LhaMember> member = walker.next())
        members.append(*member);
    // The members are returned even when one of these checks fails, so callers must look at the
    // error before they use the list.
    if (walker.problem() != LhaHeader::Problem::None)
        *error = QStringLiteral("our own header at %1 does not read back").arg(walker.offset());
    else if (walker.offset() != archive.size() - 1)
        *error = QStringLiteral("the archive does not end in one zero byte after its members");
    return members;
}

// Leaves the directories out, so the readers' results are compared for files only.
QList<ReaderCheck::File> filesOf(const QList<Item> &items)
{
    QList<ReaderCheck::File> files;
    for (const Item &item : items) {
        if (!item.directory)
            files.append({item.path, item.data});
    }
    return files;
}

// Counts that grow like this force the deepest possible Huffman tree. For 24 symbols the rarest
// would get 23 bits, more than the 16 that lh5 allows, so the encoder has to shorten its codes.
QByteArray fibonacciLiterals()
{
    // symbol s appears fib(s) times, shuffled
    QByteArray data;
    // The counts run 1, 1, 2, 3, 5 and so on up to 46368 for 'X', which makes 121392 bytes in all.
    quint32 a = 1, b = 1;
    for (int s = 0; s < 24; ++s) {
        data.append(QByteArray(a, char('A' + s)));
        const quint32 n = a + b;
        a = b;
        b = n;
    }
    // Shuffling spreads the symbols over the whole input; in order, a block would see long runs of
    // just a few. The fixed seed keeps the data the same from run to run.
    SeededRandom random(7);
    std::shuffle(data.begin(), data.end(), random);
    return data;
}

// Bytes 0 and 20 leave the 19 symbols between them unused. In the lh5 table of code lengths a
// short run code covers 3 to 18 zeros and a long one starts at 20, so 19 has to be put together
// from two codes.
QByteArray twoLiterals()
{
    QByteArray data;
    SeededRandom random(99);
    for (int i = 0; i < 64; ++i)
        data.append(char(random.bounded(2) ? 20 : 0));
    return data;
}

// Which byte of the archive is spoilt.
enum class Spoilt { DataByte, HeaderByte };

} // namespace

// Lets the method travel through a QTest column. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(LhaWriter::Method)

class TestLhaReaders final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readersAgree_data()
    {
        QTest::addColumn<QList<Item>>("items");
        QTest::addColumn<LhaWriter::Method>("method");
        QTest::addColumn<int>("blockCodes"); // 0: the default
        QTest::addColumn<int>("chainLimit"); // -1: the default; 0: literals only
        QTest::addColumn<QByteArray>("expectedMethod"); // of the first member
        QTest::addColumn<int>("maxPacked"); // -1: no bound

        using M = LhaWriter::Method;
        const QString txt = QStringLiteral("data.txt");
        // Wraps the data as a single data.txt, so the expected method and the size bound speak of
        // the whole input.
        auto one = [&](const QByteArray &data) { return QList<Item>{{txt, data}}; };
        const QByteArray lh0("-lh0-");
        const QByteArray lh5("-lh5-");

        // The last 0 is a real bound, not a default: an empty file must pack to no bytes at all.
        QTest::newRow("empty file") << one({}) << M::Best << 0 << -1 << lh0 << 0;
        QTest::newRow("1 byte") << one("Q") << M::Best << 0 << -1 << lh0 << 1;
        // 7 bytes of lh5 would be too short for libarchive
        QTest::newRow("1 byte forced to lh5") << one("Q") << M::Packed << 0 << -1 << lh0 << 1;
        QTest::newRow("2 distinct bytes") << one("AB") << M::Best << 0 << -1 << lh0 << 2;
        QTest::newRow("AB x 10") << one(QByteArray("AB").repeated(10)) << M::Packed << 0 << -1 << lh5 << 11;
        QTest::newRow("100000 x a") << one(QByteArray(100000, 'a')) << M::Best << 0 << -1 << lh5 << 200;
        // Random data does not shrink, so Best must fall back to storing it. The next row has the
        // same kind of data, but Packed must keep lh5 even if the result is larger.
        QTest::newRow("random data") << one(TestData::random(100000, 1)) << M::Best << 0 << -1 << lh0 << -1;
        QTest::newRow("random data forced to lh5")
            << one(TestData::random(100000, 2)) << M::Packed << 0 << -1 << lh5 << -1;
        QTest::newRow("prose") << one(TestData::prose(300000, 3)) << M::Best << 0 << -1 << lh5 << 150000;
        QTest::newRow("1000-code blocks") << one(TestData::prose(200000, 4)) << M::Best << 1000 << -1 << lh5 << -1;
        // A block's code count is a 16-bit field, so 65535 is the most one block can hold.
        QTest::newRow("one 65535-code block") << one(TestData::counter(65535)) << M::Packed << 65535 << -1 << lh5 << -1;
        // the tail and a full block do not fit in one: split in two halves
        QTest::newRow("1-code tail after a 65535-code block")
            << one(TestData::counter(65536)) << M::Packed << 65535 << -1 << lh5 << -1;
        // 3001 is 3 * 1000 + 1, so blocks of 1000 codes leave a last block of one code. The next
        // two rows leave two and three.
        QTest::newRow("1-code tail") << one(TestData::counter(3001)) << M::Packed << 1000 << -1 << lh5 << -1;
        QTest::newRow("2-code tail") << one(TestData::counter(3002)) << M::Packed << 1000 << -1 << lh5 << -1;
        QTest::newRow("3-code tail") << one(TestData::counter(3003)) << M::Packed << 1000 << -1 << lh5 << -1;
        // blocks of one and the same match cost no bits per code
        QTest::newRow("one-match blocks, 40") << one(QByteArray(1 + 256 * 40, 'z')) << M::Best << 10 << -1 << lh5 << -1;
        QTest::newRow("one-match blocks, 41") << one(QByteArray(1 + 256 * 41, 'z')) << M::Best << 10 << -1 << lh5 << -1;
        QTest::newRow("one-match blocks, 45 + 7")
            << one(QByteArray(1 + 256 * 45 + 7, 'z')) << M::Best << 10 << -1 << lh5 << -1;
        // inputs over 1 MiB are packed in pieces on several threads
        QTest::newRow("pieces side by side")
            << one(TestData::prose(3 * Lh5Encoder::PieceBytes + 12345, 14)) << M::Best << 0 << -1 << lh5 << -1;
        // A bound of 2000 bytes holds only if long runs stay cheap in every piece, not just in the
        // first.
        QTest::newRow("pieces of one long run")
            << one(QByteArray(2 * Lh5Encoder::PieceBytes + 77, 'r')) << M::Best << 0 << -1 << lh5 << 2000;
        QTest::newRow("pieces of random data forced to lh5")
            << one(TestData::random(2 * Lh5Encoder::PieceBytes + 3, 15)) << M::Packed << 0 << -1 << lh5 << -1;
        QTest::newRow("literals 0 and 20 only (19-zero run)") << one(twoLiterals()) << M::Packed << 0 << 0 << lh5 << -1;
        // The chain limit of 0 turns matches off, so the symbol counts reach the Huffman code as
        // they were built.
        QTest::newRow("Fibonacci counts (length limit)")
            << one(fibonacciLiterals()) << M::Packed << 0 << 0 << lh5 << -1;
        {
            // The 300 repeated bytes lie exactly one full window back. Stored, the input takes
            // 8492 bytes; the bound of 8312 leaves 120 bytes over the random part, which literals
            // alone could not meet.
            const QByteArray window = TestData::random(8192, 5);
            // only a match at distance 8192 can shrink this below its size
            QTest::newRow("match at distance 8192")
                << one(window + window.left(300)) << M::Packed << 0 << -1 << lh5 << 8192 + 120;
        }
        // The name has 206 + 4 = 210 bytes, and with the other 46 the header would come to 256,
        // whose low byte is zero. The check in readersAgree() must find that the writer avoided
        // it.
        QTest::newRow("header size 256") << QList<Item>{{QString(206, u'n') + QStringLiteral(".txt"),
                                                         QByteArray("short")}}
                                         << M::Best << 0 << -1 << lh0 << -1;
        // The directory comes first, so the expected method is its own, -lhd-. The folder d/e gets
        // no entry, so readers have to create it for f.txt.
        QTest::newRow("folder and a file inside it")
            << QList<Item>{{QStringLiteral("d"), {}, true},
                           {QStringLiteral("d/e/f.txt"), TestData::prose(5000, 6)},
                           {QStringLiteral("top.txt"), QByteArray("top\r\n")}}
            << M::Best << 0 << -1 << QByteArray("-lhd-") << -1;
        // In code page 932 the characters of the last name are 83 5C and 95 5C. A reader that took
        // each 5C for a backslash would split the name.
        QTest::newRow("all-caps code page 932 names in folders")
            << QList<Item>{{QStringLiteral(u"2000年/11月/2000年11月20日.TXT"), TestData::prose(3000, 7)},
                           {QStringLiteral(u"11月/2000年11月21日.TXT"), QByteArray("\x8c\x8e\x93\xfa\r\n")},
                           {QStringLiteral(u"ソ表.TXT"), QByteArray("0x5C second bytes")}}
            << M::Best << 0 << -1 << lh5 << -1;
        QTest::newRow("name code page 932 cannot hold (UTF-8)")
            << QList<Item>{{QStringLiteral(u"café/한글 〜.txt"), QByteArray("utf-8 name")}} << M::Best << 0 << -1 << lh0
            << -1;
    }
    void readersAgree()
    {
        QFETCH(QList<Item>, items);
        QFETCH(LhaWriter::Method, method);
        QFETCH(int, blockCodes);
        QFETCH(int, chainLimit);
        QFETCH(QByteArray, expectedMethod);
        QFETCH(int, maxPacked);

        Lh5Encoder::Settings settings;
        // The two tests differ because 0 is a meaningful chain limit, literals only, but not a
        // meaningful block size.
        if (blockCodes > 0)
            settings.blockCodes = blockCodes;
        if (chainLimit >= 0)
            settings.chainLimit = chainLimit;

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString archive = dir.filePath(QStringLiteral("case.lzh"));
        QString error;
        const QList<LhaMember> members = writeArchive(archive, items, method, settings, &error);
        // This must come before members.first(), since after a failed write the list can be empty.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(members.size(), items.size());
        QCOMPARE(members.first().method, expectedMethod);
        if (maxPacked >= 0)
            QVERIFY2(members.first().packedSize <= quint32(maxPacked),
                     qPrintable(QString::number(members.first().packedSize)));
        for (const LhaMember &m : members) {
            // The total is header plus packed data, so the difference is the header size: 256
            // would fail here, 257 would pass.
            const int headerSize = int(m.totalSize - m.packedSize);
            QVERIFY2((headerSize & 0xFF) != 0, "a level-2 header size must not end in a zero byte");
        }

        const QString why = ReaderCheck::verify(archive, filesOf(items));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // The check itself must notice damage, or the table above proves nothing.
    void damageIsNoticed_data()
    {
        QTest::addColumn<Spoilt>("where");
        QTest::newRow("corrupted data byte") << Spoilt::DataByte;
        QTest::newRow("bad header CRC") << Spoilt::HeaderByte;
    }
    void damageIsNoticed()
    {
        QFETCH(Spoilt, where);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString archive = dir.filePath(QStringLiteral("damaged.lzh"));
        const QList<Item> items{{QStringLiteral("text.txt"), TestData::prose(20000, 8)}};
        QString error;
        const QList<LhaMember> members = writeArchive(archive, items, LhaWriter::Method::Best, {}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The archive must pass untouched first. Otherwise the failure at the end could have some
        // cause other than the flipped byte.
        QVERIFY(ReaderCheck::verify(archive, filesOf(items)).isEmpty());

        // ReadWrite keeps the contents, which WriteOnly would have cut to nothing.
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qint64 headerSize = members.first().totalSize - members.first().packedSize;
        // byte 33 is in the file name, which only the header CRC guards
        const qint64 at = where == Spoilt::DataByte ? headerSize + members.first().packedSize / 2 : 33;
        bytes[at] = char(bytes[at] ^ 0x10);
        // readAll() left the position at the end, and writing there would append a second copy.
        // The length is unchanged, so nothing old remains behind the new bytes.
        file.seek(0);
        file.write(bytes);
        // Closing flushes the bytes to disk, where the readers run next will look for them.
        file.close();
        QVERIFY(!ReaderCheck::verify(archive, filesOf(items)).isEmpty());
    }

    void mtimeSurvivesExtraction()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString archive = dir.filePath(QStringLiteral("time.lzh"));
        QString error;
        // The returned members are not needed here; the error alone tells whether the archive is
        // good.
        writeArchive(archive, {{QStringLiteral("day.txt"), QByteArray("day")}}, LhaWriter::Method::Best, {}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QList<std::pair<QString, QStringList>> extractors = {
            {QStringLiteral("lhasa"), {QStringLiteral("xf"), archive}},
            {QStringLiteral("bsdtar"), {QStringLiteral("-xf"), archive}},
        };
        for (const auto &[tool, arguments] : extractors) {
            // A new folder for each tool, so a file left by the first cannot pass for the second
            // one's work.
            QTemporaryDir out;
            const ReaderCheck::Run run = ReaderCheck::run(tool, arguments, out.path());
            // A tool that could not be run at all is told apart from one that ran and returned a
            // failure, which the exit code shows.
            QVERIFY2(run.problem.isEmpty(), qPrintable(run.problem));
            QCOMPARE(run.exitCode, 0);
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(out.filePath(QStringLiteral("day.txt"))).constData(), &st), 0);
            // Both sides are seconds since 1970 in UTC, so the test does not depend on the local
            // time zone.
            QCOMPARE(qint64(st.st_mtime), qint64(Mtime));
        }
    }
};

QTEST_GUILESS_MAIN(TestLhaReaders)
#include "tst_lhareaders.moc"
