/*
 * Checks how TextLines cuts bytes into lines and how it turns line breaks into CR LF. Table rows
 * supply input and expected output, and Qt Test runs the matching function once per row. CR LF, a
 * lone CR and a lone LF count as one break in both operations, but a NUL ends the text only when
 * splitting.
 */
#include "platform/TextLines.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

class TestTextLines final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void split_data();
    void split();
    void toCrLf_data();
    void toCrLf();
};

void TestTextLines::split_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("lines");

    QTest::newRow("empty") << QByteArray() << QByteArrayList{};
    QTest::newRow("one line, no break") << "a"_ba << QByteArrayList{"a"};
    QTest::newRow("CR LF at end adds nothing") << "a\r\n"_ba << QByteArrayList{"a"};
    // A break ends a line rather than parting two: the first CR LF ends "a", the second ends an
    // empty line, and nothing follows it.
    QTest::newRow("two breaks at end") << "a\r\n\r\n"_ba << QByteArrayList{"a", ""};
    QTest::newRow("lone CR and LF") << "a\rb\nc"_ba << QByteArrayList{"a", "b", "c"};
    QTest::newRow("LF CR is two breaks") << "a\n\rb"_ba << QByteArrayList{"a", "", "b"};
    QTest::newRow("CR CR LF is two breaks") << "a\r\r\nb"_ba << QByteArrayList{"a", "", "b"};
    // The _ba literal keeps its full length, so the bytes after the NUL do reach split.
    QTest::newRow("NUL ends the text") << "a\r\nb\0c\r\nd"_ba << QByteArrayList{"a", "b"};
    QTest::newRow("leading break") << "\r\nx"_ba << QByteArrayList{"", "x"};
    QTest::newRow("blanks kept") << " a \t\r\n"_ba << QByteArrayList{" a \t"};
}

void TestTextLines::split()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, lines);
    QCOMPARE(TextLines::split(bytes), lines);
    const auto first = TextLines::firstLine(bytes);
    // No value must mean no lines at all; in the "leading break" row the first line is present but
    // empty.
    QCOMPARE(first.has_value(), !lines.isEmpty());
    if (first)
        QCOMPARE(*first, lines.first());
}

void TestTextLines::toCrLf_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("already CR LF") << "a\r\nb\r\n"_ba
                                   << "a\r\nb\r\n"_ba;
    QTest::newRow("LF only") << "a\nb\n"_ba
                             << "a\r\nb\r\n"_ba;
    QTest::newRow("CR only") << "a\rb"_ba
                             << "a\r\nb"_ba;
    QTest::newRow("LF CR") << "a\n\rb"_ba
                           << "a\r\n\r\nb"_ba;
    QTest::newRow("NUL kept") << "a\0\nb"_ba
                              << "a\0\r\nb"_ba;
    QTest::newRow("no final break stays so") << "a"_ba
                                             << "a"_ba;
}

void TestTextLines::toCrLf()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    QCOMPARE(TextLines::toCrLf(bytes), expected);
}

QTEST_APPLESS_MAIN(TestTextLines)
#include "tst_textlines.moc"
