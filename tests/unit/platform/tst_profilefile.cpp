/*
 * Checks ProfileFile, which reads and edits INI-style bytes held in memory. The value and keys
 * rows fix what a lookup sees; the setValue and removeKey rows compare the complete bytes after an
 * edit, so a change to a neighbouring line, its spelling or its line break fails too. Both halves
 * rest on the same rules: names match without ASCII case, the first section of a name counts, and
 * CR, LF and CR LF each end a line. Every row builds its own ProfileFile, so no edit carries over.
 */
#include "platform/ProfileFile.h"

#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

class TestProfileFile final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void value_data();
    void value();
    void keys_data();
    void keys();
    void setValue_data();
    void setValue();
    void removeKey_data();
    void removeKey();
};

void TestProfileFile::value_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("value");

    const QByteArray s = "s"_ba;
    const QByteArray k = "k"_ba;
    // One length above the limit on a value and one exactly at it, for the rows on length.
    const QByteArray x3000(3000, 'x');
    const QByteArray x2047(2047, 'x');

    // Line ends
    QTest::newRow("CR LF") << "[s]\r\na=1\r\nk=2\r\n"_ba << s << k << true << "2"_ba;
    QTest::newRow("lone CR") << "[s]\ra=1\rk=2\r"_ba << s << k << true << "2"_ba;
    QTest::newRow("lone LF") << "[s]\na=1\nk=2\n"_ba << s << k << true << "2"_ba;
    // The kind of break may change from line to line, and the end of the bytes ends the last line.
    QTest::newRow("mixed, no final break") << "[s]\r\na=1\nb=2\rk=3"_ba << s << k << true << "3"_ba;
    // LF ends the header and the CR after it ends an empty line; just CR followed by LF counts as
    // a single break.
    QTest::newRow("LF CR is two breaks") << "[s]\n\rk=1\n\r"_ba << s << k << true << "1"_ba;

    // Section headers
    QTest::newRow("blanks before [") << " \t[s]\r\nk=v\r\n"_ba << s << k << true << "v"_ba;
    QTest::newRow("blanks inside brackets") << "[ \ts\t ]\r\nk=v\r\n"_ba << s << k << true << "v"_ba;
    QTest::newRow("rest after ] ignored") << "[s] rest=1 ; x\r\nk=v\r\n"_ba << s << k << true << "v"_ba;
    // The header closes at its first ], so the section is s and the remaining t] is dropped. The
    // next row checks that s]t does not find it.
    QTest::newRow("name ends at first ]") << "[s]t]\r\nk=v\r\n"_ba << s << k << true << "v"_ba;
    QTest::newRow("not named by the rest") << "[s]t]\r\nk=v\r\n"_ba
                                           << "s]t"_ba << k << false << QByteArray();
    // A line that opens with [ but has no ] does not end the section, so k still belongs to s.
    QTest::newRow("[ without ] is no header") << "[s]\r\n[broken\r\nk=v\r\n"_ba << s << k << true << "v"_ba;
    // With an = such a line is an ordinary key line, and the bracket is part of the key's name.
    QTest::newRow("[ without ] but with = is a key") << "[s]\r\n[x=1\r\n"_ba << s << "[x"_ba << true << "1"_ba;
    // ゾ is 0x83 0x5D: its second byte is `]`.
    QTest::newRow("] as a second byte") << "[\x83\x5D]\r\nk=v\r\n"_ba
                                        << "\x83\x5D"_ba << k << true << "v"_ba;

    // Keys and values
    QTest::newRow("blanks around key and value") << "[s]\r\n \tk \t= \tv w \t\r\n"_ba << s << k << true << "v w"_ba;
    QTest::newRow("key ends at first =") << "[s]\r\nk=a=b\r\n"_ba << s << k << true << "a=b"_ba;
    // Without an = there is no key at all, whereas k= in the next row is found with an empty
    // value. Callers can tell the two apart by the optional.
    QTest::newRow("line without =") << "[s]\r\nk\r\n"_ba << s << k << false << QByteArray();
    QTest::newRow("key= is empty") << "[s]\r\nk=\r\n"_ba << s << k << true << QByteArray();
    QTest::newRow("key= blanks is empty") << "[s]\r\nk=  \t\r\n"_ba << s << k << true << QByteArray();

    // Quotes
    QTest::newRow("double quotes") << "[s]\r\nk=\"v\"\r\n"_ba << s << k << true << "v"_ba;
    QTest::newRow("single quotes") << "[s]\r\nk='v'\r\n"_ba << s << k << true << "v"_ba;
    // Blanks outside the quotes are trimmed first, then the quotes come off, so the blanks inside
    // survive.
    QTest::newRow("quotes keep blanks inside") << "[s]\r\nk= \" v \" \r\n"_ba << s << k << true << " v "_ba;
    // Stripping happens once: two quotes on either side leave one on either side.
    QTest::newRow("one pair only") << "[s]\r\nk=\"\"v\"\"\r\n"_ba << s << k << true << "\"v\""_ba;
    QTest::newRow("empty quotes") << "[s]\r\nk=\"\"\r\n"_ba << s << k << true << QByteArray();
    QTest::newRow("mismatched quotes stay") << "[s]\r\nk=\"v'\r\n"_ba << s << k << true << "\"v'"_ba;
    // The first and the last byte are the same quote here, so a pair needs at least two bytes;
    // without that check the length left over would be -1.
    QTest::newRow("lone quote stays") << "[s]\r\nk=\"\r\n"_ba << s << k << true << "\""_ba;
    QTest::newRow("inner quotes stay") << "[s]\r\nk=a\"v\"\r\n"_ba << s << k << true << "a\"v\""_ba;

    // Comments
    QTest::newRow("; line is a comment") << "[s]\r\n;k=1\r\nk=2\r\n"_ba << s << k << true << "2"_ba;
    QTest::newRow("; after blanks") << "[s]\r\n \t;k=1\r\n"_ba << s << k << false << QByteArray();
    // A semicolon starts a comment at the head of a line, after optional blanks, but within a
    // value it is plain text.
    QTest::newRow("; inside a value") << "[s]\r\nk=a ;b\r\n"_ba << s << k << true << "a ;b"_ba;
    QTest::newRow("# is no comment") << "[s]\r\n#k=1\r\n"_ba << s << "#k"_ba << true << "1"_ba;

    // Where keys belong
    QTest::newRow("before the first section") << "k=1\r\n[s]\r\na=2\r\n"_ba << s << k << false << QByteArray();
    QTest::newRow("in another section") << "[s]\r\na=1\r\n[t]\r\nk=2\r\n"_ba << s << k << false << QByteArray();
    QTest::newRow("section ends at next header") << "[s]\r\n[t]\r\nk=1\r\n"_ba << s << k << false << QByteArray();

    // Case and duplicates
    QTest::newRow("names without case") << "[SeCtIoN]\r\nKeY=Value\r\n"_ba
                                        << "section"_ba
                                        << "key"_ba << true << "Value"_ba;
    // 0x41 and 0x61 are A and a in ASCII, but after the lead byte 0x83 they belong to two
    // different characters. Folding case byte by byte would take one name for the other.
    QTest::newRow("second bytes keep case") << "[\x83\x41]\r\nk=v\r\n"_ba
                                            << "\x83\x61"_ba << k << false << QByteArray();
    QTest::newRow("first key wins") << "[s]\r\nk=1\r\nK=2\r\n"_ba << s << k << true << "1"_ba;
    // The lookup stops at the first section named s, although it lacks k and the later [S] has it;
    // sections of one name are not merged.
    QTest::newRow("second section of a name unseen")
        << "[s]\r\na=1\r\n[t]\r\n[S]\r\nk=2\r\n"_ba << s << k << false << QByteArray();
    QTest::newRow("first section of a name seen")
        << "[s]\r\na=1\r\n[t]\r\n[S]\r\nk=2\r\n"_ba << s << "a"_ba << true << "1"_ba;

    // Length
    QTest::newRow("2047 bytes") << "[s]\r\nk=" + x2047 + "\r\n" << s << k << true << x2047;
    QTest::newRow("longer value cut") << "[s]\r\nk=" + x3000 + "\r\n" << s << k << true << x2047;
    // The opening quote does not count towards the limit: cutting to 2047 bytes before stripping
    // it would leave 2046 of x.
    QTest::newRow("quoted longer value cut") << "[s]\r\nk=\"" + x3000 + "\"\r\n" << s << k << true << x2047;

    // Nothing there
    QTest::newRow("empty file") << QByteArray() << s << k << false << QByteArray();
    QTest::newRow("missing section") << "[t]\r\nk=1\r\n"_ba << s << k << false << QByteArray();
    // The _ba literal carries its length, so the NUL stays inside the content; a conversion from a
    // plain C string would end the value at a.
    QTest::newRow("NUL is a byte") << "[s]\r\nk=a\0b\r\n"_ba << s << k << true << "a\0b"_ba;
}

void TestProfileFile::value()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(bool, found);
    QFETCH(QByteArray, value);

    // The ProfileFile is destroyed at the end of this statement, so the result may not point into
    // the object.
    const std::optional<QByteArray> read = ProfileFile(content).value(section, key);
    // Presence is compared before content, because a missing key and an empty value would
    // otherwise look alike.
    QCOMPARE(read.has_value(), found);
    if (read)
        QCOMPARE(*read, value);
}

void TestProfileFile::keys_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QByteArray>>("keys");

    // [S] answers to s, and B and b are both listed although value would read just the first. The
    // comment line and the keys of x and t stay out.
    QTest::newRow("in file order, as spelled, twice when twice")
        << "[x]\r\nz=0\r\n[S]\r\nB=1\r\n; c=2\r\na=3\r\nb=4\r\n[t]\r\nc=5\r\n"_ba
        << QList<QByteArray>{"B"_ba, "a"_ba, "b"_ba};
    QTest::newRow("header alone") << "[s]\r\n"_ba << QList<QByteArray>();
    QTest::newRow("comments, blanks and lines without =")
        << "[s]\r\n; a=1\r\n\r\n  \r\njunk\r\n[t]\r\nk=1\r\n"_ba << QList<QByteArray>();
    QTest::newRow("missing") << "[t]\r\nk=1\r\n"_ba << QList<QByteArray>();
    // A key with nothing after its = is still listed, so hasKeys must be true here.
    QTest::newRow("empty value counts") << "[s]\r\nk=\r\n"_ba << QList<QByteArray>{"k"_ba};
}

void TestProfileFile::keys()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<QByteArray>, keys);

    const ProfileFile file(content);
    QCOMPARE(file.keys("s"), keys);
    // A section with a header but no keys gives the same answer as a missing one: an empty list
    // and false.
    QCOMPARE(file.hasKeys("s"), !keys.isEmpty());
}

void TestProfileFile::setValue_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after"); // anchor key
    QTest::addColumn<QByteArray>("expected");

    const QByteArray k = "k"_ba;
    const QByteArray v = "v"_ba;
    // A null anchor asks for the default place, after the last key line of the section.
    const QByteArray none;

    // Section "s" throughout.
    QTest::newRow("new file") << QByteArray() << k << v << none << "[s]\r\nk=v\r\n"_ba;
    QTest::newRow("new section at the end")
        << "[a]\r\nx=1\r\n"_ba << k << v << none << "[a]\r\nx=1\r\n[s]\r\nk=v\r\n"_ba;
    // The unfinished last line is given a break first; otherwise the header would run on from x=1
    // and be read as part of its value.
    QTest::newRow("new section after a last line without break")
        << "[a]\r\nx=1"_ba << k << v << none << "[a]\r\nx=1\r\n[s]\r\nk=v\r\n"_ba;
    QTest::newRow("new section after blank lines adds none")
        << "[a]\r\nx=1\r\n\r\n"_ba << k << v << none << "[a]\r\nx=1\r\n\r\n[s]\r\nk=v\r\n"_ba;
    // The k above the first header belongs to no section, so it is not replaced, and a section s
    // is added below it.
    QTest::newRow("keys before the first section are no section")
        << "k=1\r\n"_ba << k << v << none << "k=1\r\n[s]\r\nk=v\r\n"_ba;
    // The key goes after b=2, not at the end of the section, so the note and the blank line stay
    // next to the header that follows.
    QTest::newRow("new key after the last key line")
        << "[s]\r\na=1\r\nb=2\r\n; note\r\n\r\n[t]\r\nc=3\r\n"_ba << k << v << none
        << "[s]\r\na=1\r\nb=2\r\nk=v\r\n; note\r\n\r\n[t]\r\nc=3\r\n"_ba;
    // With no key line to follow, the new one goes straight below the header, ahead of the note.
    QTest::newRow("new key in a section without keys")
        << "[s]\r\n; only a note\r\n[t]\r\n"_ba << k << v << none << "[s]\r\nk=v\r\n; only a note\r\n[t]\r\n"_ba;
    QTest::newRow("new key after a last line without break")
        << "[s]\r\na=1"_ba << k << v << none << "[s]\r\na=1\r\nk=v\r\n"_ba;
    QTest::newRow("new key after a header without break") << "[s]"_ba << k << v << none << "[s]\r\nk=v\r\n"_ba;
    // The later [S] already has a k, but value looks in the first section, so a change made there
    // would never be read back.
    QTest::newRow("new key in the first section of a name") << "[s]\r\na=1\r\n[t]\r\n[S]\r\nk=2\r\n"_ba << k << v
                                                            << none << "[s]\r\na=1\r\nk=v\r\n[t]\r\n[S]\r\nk=2\r\n"_ba;
    // The anchor is matched without case, so A finds the line a=1.
    QTest::newRow("new key after the anchor") << "[s]\r\na=1\r\nz=2\r\n"_ba << k << v << "A"_ba
                                              << "[s]\r\na=1\r\nk=v\r\nz=2\r\n"_ba;
    QTest::newRow("missing anchor: after the last key") << "[s]\r\na=1\r\nz=2\r\n"_ba << k << v << "q"_ba
                                                        << "[s]\r\na=1\r\nz=2\r\nk=v\r\n"_ba;
    // Everything up to and including the = is kept, with its tab, capitals and blank, and
    // everything after it is replaced. The "; c" goes too, since it is part of the old value and
    // not a comment.
    QTest::newRow("replace in place, spelling and other lines kept")
        << "; head\r\n[ S ]\r\n\tKEY = old ; c\r\n; tail\r\n[t]\r\nz=9\r\n"_ba
        << "key"_ba
        << "new"_ba << none << "; head\r\n[ S ]\r\n\tKEY =new\r\n; tail\r\n[t]\r\nz=9\r\n"_ba;
    // The first line is the one value reads; changing the second would have no visible effect.
    QTest::newRow("replace the first of two")
        << "[s]\r\nk=1\r\nK=2\r\n"_ba << k << v << none << "[s]\r\nk=v\r\nK=2\r\n"_ba;
    // The replaced line keeps its LF, although the line before it ends in CR LF and the one after
    // in CR.
    QTest::newRow("replace keeps the line's own break")
        << "[s]\r\nk=1\na=2\r"_ba << k << v << none << "[s]\r\nk=v\na=2\r"_ba;
    QTest::newRow("replace a last line without break") << "[s]\r\nk=1"_ba << k << v << none << "[s]\r\nk=v"_ba;
    // An anchor places new keys only: k is already there, so it is changed where it stands, ahead
    // of a.
    QTest::newRow("anchor does not move an existing key") << "[s]\r\nk=1\r\na=2\r\n"_ba << k << v << "a"_ba
                                                          << "[s]\r\nk=v\r\na=2\r\n"_ba;
    // Nothing is trimmed or quoted on writing. Reading this line back gives a bare q, because
    // value trims the blanks and takes off the quotes, so a caller who needs them kept must add an
    // outer pair.
    QTest::newRow("value written exactly as given")
        << "[s]\r\n"_ba << k << " \"q\" "_ba << none << "[s]\r\nk= \"q\" \r\n"_ba;
    // Added lines take the break the file already uses; the CR LF of the new file row is for
    // content that has none.
    QTest::newRow("LF file: new key") << "[s]\na=1\n"_ba << k << v << none << "[s]\na=1\nk=v\n"_ba;
    QTest::newRow("LF file: new section") << "[a]\nx=1\n"_ba << k << v << none << "[a]\nx=1\n[s]\nk=v\n"_ba;
    QTest::newRow("LF file: replace") << "[s]\nk=1\nb=2\n"_ba << k << v << none << "[s]\nk=v\nb=2\n"_ba;
    QTest::newRow("CR file: new key") << "[s]\ra=1\r"_ba << k << v << none << "[s]\ra=1\rk=v\r"_ba;
    // The CR is used three times: to finish x=1, after the header and after the key.
    QTest::newRow("CR file: new section") << "[a]\rx=1"_ba << k << v << none << "[a]\rx=1\r[s]\rk=v\r"_ba;
    // The new line's CR would join the LF of the empty line after it.
    QTest::newRow("CR file: new key before an empty LF line")
        << "[s]\ra=1\n\n"_ba << k << v << none << "[s]\ra=1\nk=v\r\n\n"_ba;
}

void TestProfileFile::setValue()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, expected);

    ProfileFile file(before);
    file.setValue("s", key, value, after);
    // Comparing all the bytes, not just the value read back, shows that the other lines were left
    // alone.
    QCOMPARE(file.bytes(), expected);
}

void TestProfileFile::removeKey_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("expected");

    // Key "k" of section "s" throughout.
    QTest::newRow("middle line") << "[s]\r\na=1\r\nk=2\r\nb=3\r\n"_ba
                                 << "[s]\r\na=1\r\nb=3\r\n"_ba;
    // Both spellings go, because removing just k=1 would let K=3 become the value found. The k in
    // section t is outside the search.
    QTest::newRow("every line of the name") << "[s]\r\nk=1\r\na=2\r\nK=3\r\n[t]\r\nk=4\r\n"_ba
                                            << "[s]\r\na=2\r\n[t]\r\nk=4\r\n"_ba;
    // A line is removed together with its own break, not the one before it, so a=1 keeps its CR
    // LF.
    QTest::newRow("last line without break") << "[s]\r\na=1\r\nk=2"_ba
                                             << "[s]\r\na=1\r\n"_ba;
    // The CR that goes is the one ending k=1; the LF after the header and the one after a=2 stay.
    QTest::newRow("lone LF and CR lines") << "[s]\nk=1\ra=2\n"_ba
                                          << "[s]\na=2\n"_ba;
    // Without the key's lines, the header's lone CR would meet the LF of
    // the empty line and read as one break.
    QTest::newRow("lone CR before, empty LF line after") << "[s]\rk=\"old\"\nK=2\r\n\na=1\n"_ba
                                                         << "[s]\r\n\na=1\n"_ba;
    QTest::newRow("key of another section") << "[s]\r\na=1\r\n[t]\r\nk=2\r\n"_ba
                                            << "[s]\r\na=1\r\n[t]\r\nk=2\r\n"_ba;
    // A commented-out key is no key, so the line stays and nothing counts as removed.
    QTest::newRow("comment naming the key") << "[s]\r\n;k=1\r\n"_ba
                                            << "[s]\r\n;k=1\r\n"_ba;
    QTest::newRow("missing file") << QByteArray() << QByteArray();
}

void TestProfileFile::removeKey()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, expected);

    ProfileFile file(before);
    // The edit happens inside this comparison, so the checks below see its result. The call
    // returns true exactly when the row expects different bytes, which lets a caller skip saving
    // an unchanged file.
    QCOMPARE(file.removeKey("s", "k"), before != expected);
    QCOMPARE(file.bytes(), expected);
    // No value may be left, even where the name stood on several lines.
    QVERIFY(!file.value("s", "k"));
}

QTEST_APPLESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
