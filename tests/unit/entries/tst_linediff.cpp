/*
 * Checks the line comparison through its printed form, where two spaces mark a line both sides
 * have, "- " a removed one and "+ " an added one. compare() takes lists of lines that are already
 * split, while compareTexts() takes whole texts and settles itself what line breaks and a final
 * break mean. The two differ on empty input, which both tables cover.
 */
#include "entries/core/LineDiff.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

class TestLineDiff final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compare_data();
    void compare();
    void hugeMiddleIsShownWhole();
    void compareTexts_data();
    void compareTexts();
};

void TestLineDiff::compare_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("shown");

    QTest::newRow("same") << u"a\nb"_s << u"a\nb"_s << u"  a\n  b\n"_s;
    QTest::newRow("line added at the end") << u"a"_s << u"a\nb"_s << u"  a\n+ b\n"_s;
    QTest::newRow("line removed inside") << u"a\nb\nc"_s << u"a\nc"_s << u"  a\n- b\n  c\n"_s;
    QTest::newRow("line changed") << u"朝\n昼\n夜"_s << u"朝\n晩\n夜"_s << u"  朝\n- 昼\n+ 晩\n  夜\n"_s;
    // Splitting an empty string gives one empty line, not none, so that line shows as removed.
    // compareTexts() has no such line.
    QTest::newRow("from nothing") << QString() << u"x"_s << u"- \n+ x\n"_s;
    // Keeping b and c costs one removal and one addition; keeping a instead would cost two of
    // each.
    QTest::newRow("moved line") << u"a\nb\nc"_s << u"b\nc\na"_s << u"- a\n  b\n  c\n+ a\n"_s;
}

void TestLineDiff::compare()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, shown);
    QCOMPARE(LineDiff::toText(LineDiff::compare(before.split(u'\n'), after.split(u'\n'))), shown);
}

// With 3000 lines replaced and nothing in common but the head, the result is the head, all
// removals, then all additions: 1 + 3000 + 3000 = 6001.
void TestLineDiff::hugeMiddleIsShownWhole()
{
    QStringList before{u"head"_s}, after{u"head"_s};
    for (int i = 0; i < 3000; ++i) {
        before.append(u"old %1"_s.arg(i));
        after.append(u"new %1"_s.arg(i));
    }
    const QList<LineDiff::Line> lines = LineDiff::compare(before, after);
    QCOMPARE(lines.size(), 6001);
    QCOMPARE(lines.front().kind, LineDiff::Line::Same);
    // The extra parentheses keep the macro from splitting the braces at their comma.
    QCOMPARE(lines[1], (LineDiff::Line{LineDiff::Line::Removed, u"old 0"_s}));
    QCOMPARE(lines.back(), (LineDiff::Line{LineDiff::Line::Added, u"new 2999"_s}));
}

void TestLineDiff::compareTexts_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("shown");

    QTest::newRow("same") << u"a\nb\n"_s << u"a\nb\n"_s << u"  a\n  b\n"_s;
    QTest::newRow("line appended after a final break") << u"a\n"_s << u"a\nb"_s << u"  a\n+ b\n"_s;
    QTest::newRow("line appended with its break") << u"a\n"_s << u"a\nb\n"_s << u"  a\n+ b\n"_s;
    // A final break ends the last line and does not begin another, so both texts are the one line
    // a.
    QTest::newRow("final break added only") << u"a"_s << u"a\n"_s << u"  a\n"_s;
    QTest::newRow("final break removed only") << u"朝\n夜\n"_s << u"朝\n夜"_s << u"  朝\n  夜\n"_s;
    // Of the two breaks the first ends a and the second ends an empty line, which is thus a line
    // of its own.
    QTest::newRow("empty line before the final break counts") << u"a\n"_s << u"a\n\n"_s << u"  a\n+ \n"_s;
    QTest::newRow("CR LF against LF") << u"a\r\nb\r\n"_s << u"a\nb"_s << u"  a\n  b\n"_s;
    QTest::newRow("CR LF, a line changed") << u"a\r\nb\r\n"_s << u"a\r\nc\r\n"_s << u"  a\n- b\n+ c\n"_s;
    QTest::newRow("from an empty text") << QString() << u"x\n"_s << u"+ x\n"_s;
    QTest::newRow("to an empty text") << u"x\ny"_s << QString() << u"- x\n- y\n"_s;
    QTest::newRow("both empty") << QString() << QString() << QString();
    // The break ends one empty line, while the empty text has no lines at all.
    QTest::newRow("a lone break against nothing") << u"\n"_s << QString() << u"- \n"_s;
    QTest::newRow("blank lines inside kept") << u"a\n\nb"_s << u"a\nb"_s << u"  a\n- \n  b\n"_s;
}

void TestLineDiff::compareTexts()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, shown);
    QCOMPARE(LineDiff::toText(LineDiff::compareTexts(before, after)), shown);
}

QTEST_APPLESS_MAIN(TestLineDiff)
#include "tst_linediff.moc"
