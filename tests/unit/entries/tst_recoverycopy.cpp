/*
 * Checks that a recovery copy survives being turned into bytes and read back, and that damaged
 * bytes are refused whole, not read in part. Both tests start from the same sample copy: one
 * compares its fields after the round trip, the other spoils its bytes in one way per row.
 */
#include "entries/core/RecoveryCopy.h"

#include <QTest>
#include <QTimeZone>

using namespace Quillory;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(RecoveryCopy)

class TestRecoveryCopy final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void damagedCopiesAreNoCopies_data();
    void damagedCopiesAreNoCopies();
};

namespace {

RecoveryCopy sample(const QString &text, bool withBase)
{
    RecoveryCopy copy;
    copy.journal = u"/home/a/日記 帳"_s;
    // The literal is split because a hex escape takes in all hex digits after it: \x4e followed by
    // 11 would be read as one number.
    copy.title = QByteArray("2000\x94\x4e"
                            "11\x8c\x8e"
                            "20\x93\xfa");
    copy.fileName = u"11月/2000年11月20日.TXT"_s;
    if (withBase)
        copy.base = FileFingerprint::ofBytes("old text", 974'678'400'123'456'789);
    // The quarter second is there because the time is compared exactly: the byte form must keep
    // milliseconds.
    copy.written = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5, 250), QTimeZone::utc());
    copy.text = text;
    return copy;
}

} // namespace

void TestRecoveryCopy::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withBase");

    QTest::newRow("Japanese lines") << u"晴れ。\n川沿いを散歩した\n"_s << true;
    QTest::newRow("empty text, new entry") << QString() << false;
    // Escapes of bytes that are no code page 932 text, a lone surrogate and
    // a NUL: the editor may hold all of them, and all must come back.
    QTest::newRow("escapes and odd characters") << u"a\uF781\uF7FFb"_s + QChar(0xD800) + QChar(0) + u"end"_s << true;
    // The text imitates the header's length line and its blank line, so the reader must not take
    // its header from inside the text.
    QTest::newRow("header-like text") << u"\n\ntext-utf16le: 99\n\n"_s << true;
}

void TestRecoveryCopy::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(bool, withBase);
    const RecoveryCopy copy = sample(text, withBase);
    const std::optional<RecoveryCopy> back = RecoveryCopy::fromBytes(copy.toBytes());
    QVERIFY(back);
    QCOMPARE(back->text, copy.text);
    QCOMPARE(back->title, copy.title);
    QCOMPARE(back->journal, copy.journal);
    QCOMPARE(back->fileName, copy.fileName);
    QCOMPARE(back->written, copy.written);
    QCOMPARE(back->base.has_value(), withBase);
    if (withBase)
        QCOMPARE(*back->base, *copy.base);
}

void TestRecoveryCopy::damagedCopiesAreNoCopies_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray good = sample(u"本文"_s, true).toBytes();
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("cut in the header") << good.left(40);
    QTest::newRow("cut in the text") << good.chopped(1);
    QTest::newRow("a byte more") << good + 'x';
    QByteArray flipped = good;
    // One bit changes and the size does not, so the length alone cannot show the damage.
    flipped[flipped.size() - 1] = char(flipped.back() ^ 1);
    QTest::newRow("text changed") << flipped;
    // The first line, "Quillory recovery copy 1" with its break, is 25 bytes. It is replaced by
    // one that differs in the number alone.
    QTest::newRow("another program's file") << "Quillory recovery copy 2\n"_ba + good.mid(25);
    QByteArray noLength = good;
    noLength.replace("text-utf16le: ", "text-utf16: ");
    QTest::newRow("no length") << noLength;
}

void TestRecoveryCopy::damagedCopiesAreNoCopies()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!RecoveryCopy::fromBytes(bytes));
}

QTEST_APPLESS_MAIN(TestRecoveryCopy)
#include "tst_recoverycopy.moc"
