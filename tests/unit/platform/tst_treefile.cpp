/*
 * Checks how TreeFile turns indented lines into a flat list of nodes with levels, and back.
 * Parsing rows compare three results together: the nodes, the error text and whether the whole
 * file was taken in. The round trip writes nodes out, compares the exact bytes and parses them
 * again. Node texts stay undecoded bytes throughout.
 */
#include "platform/TreeFile.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

using Nodes = QList<TreeFile::Node>;

class TestTreeFile final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void serializeRoundTrip();
};

void TestTreeFile::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Nodes>("nodes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("whole");

    const QByteArray y = "2000\x94\x4e"_ba, m = "11\x8c\x8e"_ba, d20 = "20\x93\xfa"_ba, d21 = "21\x93\xfa"_ba;
    const Nodes day{{0, y}, {1, m}, {2, d20}, {2, d21}};
    QTest::newRow("CR LF") << y + "\r\n\t" + m + "\r\n\t\t" + d20 + "\r\n\t\t" + d21 + "\r\n"
                           << day << QString() << true;
    QTest::newRow("LF only") << y + "\n\t" + m + "\n\t\t" + d20 + "\n\t\t" + d21 << day << QString() << true;
    // Both " \t" and "\t " give level 2.
    QTest::newRow("spaces count as levels")
        << y + "\r\n " + m + "\r\n \t" + d20 + "\r\n\t " + d21 << day << QString() << true;
    QTest::newRow("empty file") << QByteArray() << Nodes{} << QString() << true;
    QTest::newRow("first line is a root whatever its depth")
        << "\t\tx\r\n\ty"_ba << Nodes{{0, "x"}, {1, "y"}} << QString() << true;
    // The first line's two tabs count as level 0, so y with three tabs skips levels; the message
    // reports its tabs as they stand. Parsing ends there and z is not read.
    QTest::newRow("too deep stops, keeps what was read")
        << "\t\tx\r\n\t\t\ty\r\nz"_ba << Nodes{{0, "x"}} << u"アイテム \"y\" の階層 (3) が不正です"_s << false;
    QTest::newRow("back up several levels")
        << "a\r\n\tb\r\n\t\tc\r\nd\r\n\te"_ba << Nodes{{0, "a"}, {1, "b"}, {2, "c"}, {0, "d"}, {1, "e"}} << QString()
        << true;
    QTest::newRow("empty line is an empty root")
        << "a\r\n\r\n\tb"_ba << Nodes{{0, "a"}, {0, ""}, {1, "b"}} << QString() << true;
    // A NUL cuts the file short without an error text, so wholeFile is the only sign that c was
    // lost.
    QTest::newRow("NUL drops the rest") << "a\r\n\tb\0\r\nc"_ba << Nodes{{0, "a"}, {1, "b"}} << QString() << false;
    QTest::newRow("trailing blanks stay, ideographic space is text")
        << "a \r\n\t\x81\x40x"_ba << Nodes{{0, "a "}, {1, "\x81\x40x"}} << QString() << true;
    // The text must land in the message unchanged; a further arg() chained after it would replace
    // its percent marks.
    QTest::newRow("text with percent signs in the error")
        << "a\r\n\t\t%1%2"_ba << Nodes{{0, "a"}} << u"アイテム \"%1%2\" の階層 (2) が不正です"_s << false;
}

void TestTreeFile::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Nodes, nodes);
    QFETCH(QString, error);
    QFETCH(bool, whole);
    const TreeFile::Parsed parsed = TreeFile::parse(bytes);
    QCOMPARE(parsed.nodes, nodes);
    QCOMPARE(parsed.error, error);
    QCOMPARE(parsed.wholeFile, whole);
}

void TestTreeFile::serializeRoundTrip()
{
    // Levels start at 0 and rise by one at most, otherwise parse would not give the same nodes
    // back.
    const Nodes nodes{{0, "2000\x94\x4e"}, {1, "1\x8c\x8e"}, {2, "5\x93\xfa \x81\x40"}, {0, ""}, {1, "\x95\x5c"}};
    const QByteArray bytes = TreeFile::serialize(nodes);
    QCOMPARE(bytes, "2000\x94\x4e\r\n\t1\x8c\x8e\r\n\t\t5\x93\xfa \x81\x40\r\n\r\n\t\x95\x5c\r\n"_ba);
    QCOMPARE(TreeFile::parse(bytes).nodes, nodes);
    QCOMPARE(TreeFile::serialize({}), QByteArray());
}

QTEST_APPLESS_MAIN(TestTreeFile)
#include "tst_treefile.moc"
