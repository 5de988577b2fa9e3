#include "tests/unit/search/SearchJournal.h"

#include "platform/UserDirs.h"
#include "search/SearchCacheFile.h"

#include <QTest>

#include <zlib.h>

#include <cstring>

using namespace Quillory;
using namespace Qt::StringLiterals;

// A cache file is used only when it is whole, made by these rules and made
// for this journal folder; anything else is read as no cache at all.
class TestSearchCache final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip();
    void notTrusted_data();
    void notTrusted();
    void location();
};

namespace {

// What happened to the cache file, or to the folder it is read for.
enum class Damage {
    ByteFlipped,
    CutShort,
    BytesAdded,
    Emptied,
    NotACache,
    AnotherFormat,
    MadeWithUtf8ReadAsCp932,
    OtherFoldingRules,
    OtherByteOrder,
    AnotherJournalFolder,
    NumbersThatDoNotHold,
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A change inside the file with its checksum made right again: what only
// the checks of the contents can turn away.
QByteArray patched(QByteArray bytes, qsizetype at, quint32 value)
{
    std::memcpy(bytes.data() + at, &value, 4);
    const qsizetype body = bytes.size() - 8;
    const quint32 crc =
        quint32(crc32_z(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()), size_t(body)));
    std::memcpy(bytes.data() + body, &crc, 4);
    return bytes;
}

// Where the first entry's text length is kept: after the header (magic,
// byte order, format, rules, the folder's path), the chunk count, the
// chunk's four numbers, and the entry's title, day, place and identity.
qsizetype firstTextLength(const QString &journal, int titleBytes)
{
    const qsizetype header = 8 + 4 + 4 + 4 + 4 + QFileInfo(journal).canonicalFilePath().toUtf8().size() + 4;
    return header + 16 + 4 + titleBytes + 8 + 4 + 40 + 4;
}

} // namespace

void TestSearchCache::roundTrip()
{
    SearchJournal journal;
    journal.write(u"2000年11月20日.TXT"_s, u"ｶﾞｿﾘﾝと雨"_s);
    journal.write(u"2000年/11月/2000年11月21日.TXT"_s, u"Ｗalk"_s);
    journal.write(u"メモ.TXT"_s, u"雨のメモ"_s);
    journal.sweep();
    const QStringList before = journal.find(u"雨"_s);
    journal.close();
    journal.open();
    QCOMPARE(journal.find(u"雨"_s), before);
    QCOMPARE(journal.find(u"がそりん"_s, true), QStringList{u"2000年11月20日"_s});
    QCOMPARE(journal.find(u"WALK"_s), QStringList{u"2000年11月21日"_s});
    const auto found = journal.store().snapshot()->find(Cp932::encode(u"2000年11月20日"_s).value());
    QVERIFY(found);
    QCOMPARE(found->chunk->original(*found->entry, 0, found->entry->textLength), u"ｶﾞｿﾘﾝと雨"_s);
}

void TestSearchCache::notTrusted_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::newRow("a byte flipped") << Damage::ByteFlipped;
    QTest::newRow("cut short") << Damage::CutShort;
    QTest::newRow("bytes added") << Damage::BytesAdded;
    QTest::newRow("empty") << Damage::Emptied;
    QTest::newRow("not a cache") << Damage::NotACache;
    QTest::newRow("another format") << Damage::AnotherFormat;
    QTest::newRow("made when UTF-8 entries were read as code page 932") << Damage::MadeWithUtf8ReadAsCp932;
    QTest::newRow("other folding rules") << Damage::OtherFoldingRules;
    QTest::newRow("other byte order") << Damage::OtherByteOrder;
    QTest::newRow("another journal folder") << Damage::AnotherJournalFolder;
    QTest::newRow("numbers that do not hold") << Damage::NumbersThatDoNotHold;
}

void TestSearchCache::notTrusted()
{
    QFETCH(Damage, damage);
    SearchJournal journal;
    journal.write(u"2000年11月20日.TXT"_s, u"雨"_s);
    journal.sweep();
    journal.close();
    const QString file = journal.cacheFile();
    QByteArray bytes = readFile(file);
    QVERIFY(SearchCacheFile::read(file, journal.path()));

    QString readFor = journal.path();
    QTemporaryDir other;
    switch (damage) {
    case Damage::ByteFlipped:
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
        break;
    case Damage::CutShort:
        bytes.chop(9);
        break;
    case Damage::BytesAdded:
        bytes.append("more");
        break;
    case Damage::Emptied:
        bytes.clear();
        break;
    case Damage::NotACache:
        bytes = QByteArray(4096, 'x');
        break;
    case Damage::AnotherFormat:
        bytes = patched(bytes, 12, 0x7FFF);
        break;
    // Its UTF-8 entries hold the wrong text under identities that have not
    // changed: the sweep would never read them again.
    case Damage::MadeWithUtf8ReadAsCp932:
        bytes = patched(bytes, 12, 1);
        break;
    case Damage::OtherFoldingRules:
        bytes = patched(bytes, 16, 12345);
        break;
    case Damage::OtherByteOrder:
        bytes = patched(bytes, 8, 0x04030201);
        break;
    case Damage::AnotherJournalFolder:
        readFor = other.path();
        break;
    case Damage::NumbersThatDoNotHold:
        bytes = patched(bytes, firstTextLength(journal.path(), 14), 5);
        break;
    default:
        QFAIL("a damage this test does not know");
    }
    writeFile(file, bytes);
    QVERIFY(!SearchCacheFile::read(file, readFor));
}

void TestSearchCache::location()
{
    QTemporaryDir home;
    const QByteArray previous = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", home.path().toUtf8());
    const QString journal = home.filePath(u"日記"_s);
    QDir().mkpath(journal);
    const QString file = SearchCacheFile::pathFor(journal);
    // Beside the person's other caches, never in the journal folder.
    QVERIFY(file.startsWith(home.path() + u"/quillory/"_s));
    QVERIFY(!file.startsWith(journal));
    QCOMPARE(file, home.path() + u"/quillory/"_s + UserDirs::journalKey(journal) + u"/search.cache"_s);
    // A link to the folder is the same folder.
    QVERIFY(QFile::link(journal, home.filePath(u"link"_s)));
    QCOMPARE(SearchCacheFile::pathFor(home.filePath(u"link"_s)), file);
    QVERIFY(SearchCacheFile::pathFor(home.path()) != file);
    if (previous.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", previous);
}

QTEST_GUILESS_MAIN(TestSearchCache)
#include "tst_searchcache.moc"
