// Two versions of an entry that grew from one earlier version, merged line
// by line: what goes together, what collides, and the texts as the editor
// and the files hold them.

#include "entries/core/LineMerge.h"

#include <QTest>

#include <optional>

using namespace Quillory;
using namespace Qt::StringLiterals;

class TestLineMerge final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void merge_data();
    void merge();
    void sidesSwappedMergeAlike_data() { merge_data(); }
    void sidesSwappedMergeAlike();
};

namespace {

// What a row expects when the changes collide.
const QString Collides = u"(collides)"_s;

QString shown(const std::optional<QString> &merged)
{
    return merged.value_or(Collides);
}

} // namespace

void TestLineMerge::merge_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("merged"); // Collides when nothing merges

    const QString five = u"a\nb\nc\nd\ne"_s;
    QTest::newRow("different lines") << five << u"A\nb\nc\nd\ne"_s << u"a\nb\nc\nd\nE"_s << u"A\nb\nc\nd\nE"_s;
    QTest::newRow("one line between the changes")
        << five << u"a\nB\nc\nd\ne"_s << u"a\nb\nc\nD\ne"_s << u"a\nB\nc\nD\ne"_s;
    // Nothing between them tells in which order the lines belong, so the
    // merge does not guess (as version control does not).
    QTest::newRow("adjacent lines collide") << five << u"a\nB\nc\nd\ne"_s << u"a\nb\nC\nd\ne"_s << Collides;
    QTest::newRow("line added right after a changed one")
        << five << u"a\nB\nc\nd\ne"_s << u"a\nb\nnew\nc\nd\ne"_s << Collides;
    QTest::newRow("same line changed differently")
        << five << u"a\nb\nmine\nd\ne"_s << u"a\nb\ntheirs\nd\ne"_s << Collides;
    QTest::newRow("overlapping runs of lines") << five << u"a\nB\nC\nd\ne"_s << u"a\nb\nC2\nD\ne"_s << Collides;
    QTest::newRow("same change on both sides, made once")
        << five << u"a\nb\nC\nd\ne"_s << u"a\nb\nC\nd\ne"_s << u"a\nb\nC\nd\ne"_s;
    QTest::newRow("same change and one more on one side")
        << five << u"A\nb\nC\nd\ne"_s << u"a\nb\nC\nd\ne"_s << u"A\nb\nC\nd\ne"_s;
    QTest::newRow("same line added at the end on both sides, once")
        << five << u"a\nb\nc\nd\ne\nf"_s << u"a\nb\nc\nd\ne\nf"_s << u"a\nb\nc\nd\ne\nf"_s;
    QTest::newRow("nothing changed on my side") << five << five << u"a\nB\nc"_s << u"a\nB\nc"_s;
    QTest::newRow("nothing changed on theirs") << five << u"a\nB\nc"_s << five << u"a\nB\nc"_s;
    QTest::newRow("line deleted on one side") << five << u"a\nc\nd\ne"_s << u"a\nb\nc\nd\nE"_s << u"a\nc\nd\nE"_s;
    QTest::newRow("same line deleted on both sides") << five << u"a\nc\nd\ne"_s << u"a\nc\nd\ne"_s << u"a\nc\nd\ne"_s;
    QTest::newRow("different lines deleted on both sides")
        << five << u"b\nc\nd\ne"_s << u"a\nb\nc\nd"_s << u"b\nc\nd"_s;
    QTest::newRow("line deleted on one side, changed on the other")
        << five << u"a\nb\nd\ne"_s << u"a\nb\nC\nd\ne"_s << Collides;
    QTest::newRow("lines added at the start and at the end")
        << five << u"first\na\nb\nc\nd\ne"_s << u"a\nb\nc\nd\ne\nlast"_s << u"first\na\nb\nc\nd\ne\nlast"_s;
    QTest::newRow("different lines added at the end on both sides")
        << five << u"a\nb\nc\nd\ne\nmine"_s << u"a\nb\nc\nd\ne\ntheirs"_s << Collides;
    QTest::newRow("different lines added at the start on both sides")
        << five << u"mine\na\nb\nc\nd\ne"_s << u"theirs\na\nb\nc\nd\ne"_s << Collides;
    QTest::newRow("whole text emptied on one side, changed on the other")
        << five << QString() << u"A\nb\nc\nd\ne"_s << Collides;
    QTest::newRow("whole text emptied on one side only") << five << QString() << five << QString();

    // The last line of an entry file has no break after it. Typing a new
    // line after it is no change to it.
    QTest::newRow("line typed after a last line without a break")
        << u"a\nb\nc"_s << u"a\nb\nc\nd"_s << u"A\nb\nc"_s << u"A\nb\nc\nd"_s;
    QTest::newRow("line typed after the last line the other side changed")
        << u"a\nb\nc"_s << u"a\nb\nc\nd"_s << u"a\nb\nC"_s << Collides;
    QTest::newRow("final break added on theirs only")
        << u"a\nb\nc"_s << u"A\nb\nc"_s << u"a\nb\nc\n"_s << u"A\nb\nc\n"_s;
    QTest::newRow("final break removed on my side only")
        << u"a\nb\nc\n"_s << u"a\nb\nc"_s << u"A\nb\nc\n"_s << u"A\nb\nc"_s;
    QTest::newRow("final break kept on both sides")
        << u"a\nb\nc\n"_s << u"A\nb\nc\n"_s << u"a\nb\nC\n"_s << u"A\nb\nC\n"_s;
    QTest::newRow("empty line at the end typed in")
        << u"a\nb\nc\n"_s << u"a\nb\nc\nd"_s << u"A\nb\nc\n"_s << u"A\nb\nc\nd"_s;

    // Line breaks as files and the editor may hold them: the merged text
    // has "\n" alone.
    QTest::newRow("CR LF on theirs") << u"a\nb\nc"_s << u"A\nb\nc"_s << u"a\r\nb\r\nC"_s << u"A\nb\nC"_s;
    QTest::newRow("CR LF in base, same lines on theirs")
        << u"a\r\nb\r\nc\r\n"_s << u"A\nb\nc\n"_s << u"a\nb\nc\n"_s << u"A\nb\nc\n"_s;
    QTest::newRow("lone CR") << u"a\rb\rc"_s << u"A\nb\nc"_s << u"a\nb\nC"_s << u"A\nb\nC"_s;
    QTest::newRow("the editor's paragraph and line breaks")
        << u"a\nb\nc"_s << u"A\u2029b\u2028c"_s << u"a\nb\nC"_s << u"A\nb\nC"_s;

    QTest::newRow("Japanese, different lines")
        << u"朝は晴れ。\n昼は曇り。\n夕方から雨。"_s << u"朝は快晴。\n昼は曇り。\n夕方から雨。"_s
        << u"朝は晴れ。\n昼は曇り。\n夕方から雪。\n寒い。"_s << u"朝は快晴。\n昼は曇り。\n夕方から雪。\n寒い。"_s;
    QTest::newRow("Japanese, same line") << u"朝は晴れ。\n昼は曇り。"_s << u"朝は快晴。\n昼は曇り。"_s
                                         << u"朝は雨。\n昼は曇り。"_s << Collides;
    QTest::newRow("Japanese, lines that differ in one character")
        << u"日記\n本日\n記す"_s << u"日誌\n本日\n記す"_s << u"日記\n本日\n記した"_s << u"日誌\n本日\n記した"_s;

    // A day's file both sides wrote from nothing: every line of each is
    // added at the same place.
    QTest::newRow("empty base, both wrote") << QString() << u"mine"_s << u"theirs"_s << Collides;
    QTest::newRow("empty base, both wrote several lines") << QString() << u"朝\n昼"_s << u"夕\n夜"_s << Collides;
    QTest::newRow("empty base, both wrote the same")
        << QString() << u"同じ\n文章"_s << u"同じ\n文章"_s << u"同じ\n文章"_s;
    QTest::newRow("empty base, only theirs wrote") << QString() << QString() << u"theirs"_s << u"theirs"_s;
    QTest::newRow("all empty") << QString() << QString() << QString() << QString();

    // Not text to the merge: the person decides.
    QTest::newRow("a NUL in theirs") << five << u"A\nb\nc\nd\ne"_s << u"a\nb\nc\nd\ne\0x"_s << Collides;
}

void TestLineMerge::merge()
{
    QFETCH(QString, base);
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(QString, merged);
    QCOMPARE(shown(LineMerge::merge(base, mine, theirs)), merged);
}

// Whose change is whose never matters to what merges.
void TestLineMerge::sidesSwappedMergeAlike()
{
    QFETCH(QString, base);
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(QString, merged);
    QCOMPARE(shown(LineMerge::merge(base, theirs, mine)), merged);
}

QTEST_GUILESS_MAIN(TestLineMerge)

#include "tst_linemerge.moc"
