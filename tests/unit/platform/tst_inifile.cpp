/*
 * Exercises the INI settings file on real files: typed reads with fallbacks, writes that edit in
 * place, writes that must fail, and texts of several lines spread over numbered keys. Each run
 * gets its own temporary folder from init, and m_path names the settings file in it; the helpers
 * writeFile and fileBytes go round IniFile, so a test can set and check exact bytes. Most tests
 * write a file, call IniFile, then compare the values read or the whole file. cleanup leaves the
 * folder before deleting it, since a test may have changed the current directory.
 */
#include "platform/AppError.h"
#include "platform/ErrorBox.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Quillory;
using namespace Qt::StringLiterals;

class TestIniFile final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void settingsPathFollowsTheCurrentDirectory();
    void guardedReads_data();
    void guardedReads();
    void typedReads_data();
    void typedReads();
    void readDate_data();
    void readDate();
    void typedWritesEditTheFile();
    void failedWrite_data();
    void failedWrite();
    void linkGivesWayToAFile_data();
    void linkGivesWayToAFile();
    void twoObjectsOnOneFile();
    void badInputs_data();
    void badInputs();

    void textRoundTrip_data();
    void textRoundTrip();
    void textWrittenPlainly_data();
    void textWrittenPlainly();
    void textRewrite_data();
    void textRewrite();
    void textRemove_data();
    void textRemove();

private:
    // Opens the file for writing, which empties it first. A failing check in here returns from the
    // helper alone: the test is marked as failed, but its body goes on.
    void writeFile(const QByteArray &bytes) const;
    // Gives the raw bytes, with line breaks untranslated. A file that cannot be opened gives an
    // empty array, just as an empty file does.
    QByteArray fileBytes() const;

    // Owns the folder; resetting it deletes the folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Usually Quillory.ini directly in m_dir, but failedWrite may point it into a folder that does
    // not exist.
    QString m_path;
    QString m_savedCurrent;
};

// Qt Test calls this before each data row as well as before each plain slot, so no row sees a file
// left by another.
void TestIniFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(u"Quillory.ini"_s);
    m_savedCurrent = QDir::currentPath();
}

void TestIniFile::cleanup()
{
    // Going back comes first because the process may still be inside the folder that is about to
    // be deleted.
    QDir::setCurrent(m_savedCurrent);
    // A read-only file must not keep the folder from going away.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    m_dir.reset();
}

void TestIniFile::writeFile(const QByteArray &bytes) const
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray TestIniFile::fileBytes() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TestIniFile::settingsPathFollowsTheCurrentDirectory()
{
    // The temporary folder may itself be reached through a link, while the current directory is
    // reported with links resolved. The canonical form makes the two comparable.
    const QString here = QDir(m_dir->path()).canonicalPath();
    QVERIFY(QDir(here).mkdir(u"later"_s));

    QVERIFY(QDir::setCurrent(here));
    QCOMPARE(IniFile::settingsPath(), here + u"/Quillory.ini"_s);
    QCOMPARE(IniFile(u"Quillory.ini"_s).path(), here + u"/Quillory.ini"_s);

    // The path is worked out at the time of the call, so a change of directory between two calls
    // shows in the second one.
    QVERIFY(QDir::setCurrent(here + u"/later"_s));
    QCOMPARE(IniFile::settingsPath(), here + u"/later/Quillory.ini"_s);

    // The root already ends in a slash; joining blindly would give "//Quillory.ini".
    QVERIFY(QDir::setCurrent(u"/"_s));
    QCOMPARE(IniFile::settingsPath(), u"/Quillory.ini"_s);
}

void TestIniFile::guardedReads_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("sectionExists");
    QTest::addColumn<bool>("valueExists");
    QTest::addColumn<QByteArray>("read");

    // Section "Window", key "Left", fallback "fb" throughout.
    QTest::newRow("missing file") << false << QByteArray() << false << false << "fb"_ba;
    QTest::newRow("empty file") << true << QByteArray() << false << false << "fb"_ba;
    // A section counts as existing only once it holds a key, so a bare header gives false.
    QTest::newRow("header only") << true << "[Window]\r\n"_ba << false << false << "fb"_ba;
    QTest::newRow("comments, blanks, lines without =")
        << true << "[Window]\r\n; Left=1\r\n\r\nLeft\r\n"_ba << false << false << "fb"_ba;
    QTest::newRow("key of another section")
        << true << "[Window]\r\n[Memo]\r\nLeft=1\r\n"_ba << false << false << "fb"_ba;
    QTest::newRow("other key only") << true << "[Window]\r\nTop=5\r\n"_ba << true << false << "fb"_ba;
    QTest::newRow("present") << true << "[Window]\r\nLeft=12\r\n"_ba << true << true << "12"_ba;
    QTest::newRow("other letter case") << true << "[WINDOW]\r\nLEFT=12\r\n"_ba << true << true << "12"_ba;
    // An empty value differs from a missing one: valueExists is true and the read gives empty
    // text, not the fallback.
    QTest::newRow("empty value is a value") << true << "[Window]\r\nLeft=\r\n"_ba << true << true << QByteArray();
}

void TestIniFile::guardedReads()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(bool, sectionExists);
    QFETCH(bool, valueExists);
    QFETCH(QByteArray, read);

    if (exists)
        writeFile(content);
    const IniFile ini(m_path);
    QCOMPARE(ini.sectionExists("Window"), sectionExists);
    QCOMPARE(ini.valueExists("Window", "Left"), valueExists);
    // The fallback is given in every row, so "fb" in the read column means that no value was
    // found.
    QCOMPARE(ini.readString("Window", "Left", "fb"), read);
    QCOMPARE(QFile::exists(m_path), exists); // reading creates nothing
}

void TestIniFile::typedReads_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("integer"); // fallback 77
    // The two flag columns together show whether a number was recognised: 12 gives true under both
    // fallbacks and 0 gives false under both, while "abc" returns the fallback itself, false and
    // then true.
    QTest::addColumn<bool>("flagIfFalse"); // fallback false
    QTest::addColumn<bool>("flagIfTrue"); // fallback true

    QTest::newRow("decimal") << "[s]\r\nk=12\r\n"_ba << 12 << true << true;
    QTest::newRow("zero") << "[s]\r\nk=0\r\n"_ba << 0 << false << false;
    QTest::newRow("negative") << "[s]\r\nk=-1\r\n"_ba << -1 << true << true;
    QTest::newRow("blanks around") << "[s]\r\nk= 7 \r\n"_ba << 7 << true << true;
    QTest::newRow("quoted") << "[s]\r\nk=\"12\"\r\n"_ba << 12 << true << true;
    QTest::newRow("0x") << "[s]\r\nk=0x10\r\n"_ba << 16 << true << true;
    // A dollar sign marks hexadecimal just as 0x does, so $10 is 16.
    QTest::newRow("dollar") << "[s]\r\nk=$10\r\n"_ba << 16 << true << true;
    QTest::newRow("0x alone") << "[s]\r\nk=0x\r\n"_ba << 77 << false << true;
    QTest::newRow("true is no number") << "[s]\r\nk=true\r\n"_ba << 77 << false << true;
    QTest::newRow("text") << "[s]\r\nk=abc\r\n"_ba << 77 << false << true;
    // The whole value has to be a number. A semicolon after it starts no comment, so "12 ;c" falls
    // back to 77.
    QTest::newRow("comment after the number") << "[s]\r\nk=12 ;c\r\n"_ba << 77 << false << true;
    QTest::newRow("empty") << "[s]\r\nk=\r\n"_ba << 77 << false << true;
    QTest::newRow("missing key") << "[s]\r\nj=1\r\n"_ba << 77 << false << true;
}

void TestIniFile::typedReads()
{
    QFETCH(QByteArray, content);
    QFETCH(int, integer);
    QFETCH(bool, flagIfFalse);
    QFETCH(bool, flagIfTrue);

    writeFile(content);
    const IniFile ini(m_path);
    QCOMPARE(ini.readInteger("s", "k", 77), integer);
    QCOMPARE(ini.readBool("s", "k", false), flagIfFalse);
    QCOMPARE(ini.readBool("s", "k", true), flagIfTrue);
}

void TestIniFile::readDate_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QDate>("date"); // fallback 1999-12-31

    const QDate fallback(1999, 12, 31);
    QTest::newRow("short date") << "[s]\r\nk=2000/11/20\r\n"_ba << QDate(2000, 11, 20);
    QTest::newRow("no padding") << "[s]\r\nk=2001/1/5\r\n"_ba << QDate(2001, 1, 5);
    QTest::newRow("quoted") << "[s]\r\nk=\"2000/11/20\"\r\n"_ba << QDate(2000, 11, 20);
    // The year is taken as written, 99, and not moved into a century.
    QTest::newRow("two-digit year") << "[s]\r\nk=99/1/1\r\n"_ba << QDate(99, 1, 1);
    QTest::newRow("empty") << "[s]\r\nk=\r\n"_ba << fallback;
    QTest::newRow("text") << "[s]\r\nk=yesterday\r\n"_ba << fallback;
    QTest::newRow("no such day") << "[s]\r\nk=2000/2/30\r\n"_ba << fallback;
    // The order is fixed as year, month, day: this reads as year 20, month 11, day 2000, which is
    // no date, so the fallback is returned.
    QTest::newRow("day first") << "[s]\r\nk=20/11/2000\r\n"_ba << fallback;
    QTest::newRow("missing key") << "[s]\r\nj=2000/11/20\r\n"_ba << fallback;
}

void TestIniFile::readDate()
{
    QFETCH(QByteArray, content);
    QFETCH(QDate, date);

    writeFile(content);
    QCOMPARE(IniFile(m_path).readDate("s", "k", QDate(1999, 12, 31)), date);
}

void TestIniFile::typedWritesEditTheFile()
{
    writeFile("; settings\r\n[Window]\r\nLeft=1\r\nTop=2\r\n"_ba);
    IniFile ini(m_path);
    // Names match regardless of letter case, and the spelling already in the file stays: the line
    // becomes "Left=-5" in its old place.
    ini.writeInteger("window", "LEFT", -5);
    ini.writeBool("Memo", "WordWrap", true);
    ini.writeDate("Application", "Lastday", QDate(2001, 1, 5));
    // By now [Application] follows [Memo]. The new key must still go to the end of its own
    // section, not to the end of the file.
    ini.writeInteger("Memo", "FontSize", 12);
    ini.writeBool("Memo", "WordWrap", false);
    // writeString stores the blanks unquoted, and reading strips them, so this value comes back as
    // "as given". Text whose outer blanks matter goes through writeText, which adds quotes.
    ini.writeString("Memo", "Name", " as given ");

    QCOMPARE(fileBytes(), "; settings\r\n[Window]\r\nLeft=-5\r\nTop=2\r\n"
                          "[Memo]\r\nWordWrap=0\r\nFontSize=12\r\nName= as given \r\n"
                          "[Application]\r\nLastday=2001/01/05\r\n"_ba);

    // A second object has seen none of the writes, so its values must come from the file.
    const IniFile fresh(m_path);
    QCOMPARE(fresh.readInteger("Window", "Left", 0), -5);
    QCOMPARE(fresh.readBool("Memo", "WordWrap", true), false);
    QCOMPARE(fresh.readInteger("Memo", "FontSize", 0), 12);
    QCOMPARE(fresh.readDate("Application", "Lastday", QDate()), QDate(2001, 1, 5));
    QCOMPARE(fresh.readString("Memo", "Name"), "as given"_ba);
}

namespace {

// What keeps the settings file from being written.
enum class Blocker { MissingFolder, ReadOnlyFile, Folder, Pipe, TooBig };

} // namespace

void TestIniFile::failedWrite_data()
{
    QTest::addColumn<Blocker>("blocker");
    // Whether the old value can still be read although writing fails. That holds for the read-only
    // file alone; the other rows give the fallback.
    QTest::addColumn<bool>("readable");

    QTest::newRow("missing folder") << Blocker::MissingFolder << false;
    QTest::newRow("read-only file") << Blocker::ReadOnlyFile << true;
    QTest::newRow("folder at the path") << Blocker::Folder << false;
    QTest::newRow("pipe at the path") << Blocker::Pipe << false;
    QTest::newRow("file too big to read") << Blocker::TooBig << false;
}

// Every writer must fail the same way and leave what was there as it was.
void TestIniFile::failedWrite()
{
    QFETCH(Blocker, blocker);
    QFETCH(bool, readable);

    const QByteArray old = "[s]\r\nk=old\r\n"_ba;
    switch (blocker) {
    case Blocker::MissingFolder:
        // Only the path is set. The folder "gone" is not created, and a failed write must not
        // create it either.
        m_path = m_dir->filePath(u"gone/Quillory.ini"_s);
        break;
    case Blocker::ReadOnlyFile:
        writeFile(old);
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        break;
    case Blocker::Folder:
        // Makes a folder that bears the settings file's own name.
        QVERIFY(QDir().mkpath(m_path));
        break;
    case Blocker::Pipe:
        // Opening a pipe for reading normally waits until someone opens it for writing, so code
        // that opened it like a plain file would hang here instead of failing.
        QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0644), 0);
        break;
    case Blocker::TooBig:
        writeFile(old);
        // One byte over the limit is the smallest size that must be refused. Growing the file
        // leaves its first bytes alone, which the check at the end relies on.
        QVERIFY(QFile::resize(m_path, IniFile::MaxFileSize + 1)); // sparse: costs no disk
        break;
    default:
        QFAIL("a blocker this test does not know");
    }
    // Taken after the blocker is in place and compared after all the failed writes. For the
    // missing folder it is 0 both times.
    const qint64 oldSize = QFileInfo(m_path).size();

    IniFile ini(m_path);
    const QString message = m_path + u" に書き込めません"_s;
    // Runs one writer and expects an AppError with exactly the message above. A failed check
    // returns from the lambda alone, so the remaining writers are still tried.
    const auto expectFailure = [&](const char *what, const std::function<void()> &write) {
        try {
            write();
            QFAIL(qPrintable(QString::fromLatin1(what) + u" did not fail"_s));
        } catch (const AppError &error) {
            QCOMPARE(error.message(), message);
        }
    };
    expectFailure("writeString", [&] { ini.writeString("s", "k", "new"); });
    expectFailure("writeInteger", [&] { ini.writeInteger("s", "n", 1); });
    expectFailure("writeBool", [&] { ini.writeBool("s", "b", true); });
    expectFailure("writeDate", [&] { ini.writeDate("s", "d", QDate(2000, 1, 1)); });
    // Two lines mean two keys, so the failure must also hold for a write that touches more than
    // one key.
    expectFailure("writeText", [&] { ini.writeText("s", "t", "a\r\nb"); });

    QCOMPARE(ini.sectionExists("s"), readable);
    // In the oversized file "k=old" is still there, yet the read gives the fallback: a file over
    // the limit is not read in part.
    QCOMPARE(ini.readString("s", "k", "fb"), readable ? "old"_ba : "fb"_ba);
    QCOMPARE(QFileInfo(m_path).size(), oldSize);
    switch (blocker) {
    case Blocker::MissingFolder:
        QVERIFY(!QFileInfo::exists(m_dir->filePath(u"gone"_s)));
        break;
    case Blocker::Folder:
        QVERIFY(QFileInfo(m_path).isDir());
        break;
    case Blocker::Pipe:
        QVERIFY(QFileInfo::exists(m_path) && !QFileInfo(m_path).isFile());
        break;
    case Blocker::ReadOnlyFile:
    case Blocker::TooBig:
        // The oversized file has filler after the old content, so just the leading bytes are
        // compared; for the read-only file, the size check above covers the rest.
        QCOMPARE(fileBytes().left(old.size()), old);
        break;
    }
    // No temporary file left beside it.
    QCOMPARE(
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(),
        blocker == Blocker::MissingFolder ? 0 : 1);
}

void TestIniFile::linkGivesWayToAFile_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("link to a file elsewhere") << false;
    QTest::newRow("dangling link") << true;
}

// A settings file that is a link (a folder received with Quillory.ini
// pointing at a file of the person's) is never written through, nor copied
// into the journal: the first write puts a file of its own keys in the
// link's place and says so.
void TestIniFile::linkGivesWayToAFile()
{
    QFETCH(bool, dangling);
    // A folder of its own, so that the target lies outside the one holding the settings file.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u".bashrc"_s);
    const QByteArray theirs = "[s]\r\nk=theirs\r\n"_ba;
    if (!dangling) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(theirs);
    }
    // symlink does not need its target to exist, which is how the dangling row comes about.
    QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(m_path).constData()), 0);

    // Collects the error texts in place of showing them, so that they can be counted and compared.
    QStringList told;
    const ErrorBox::Presenter before =
        ErrorBox::setPresenter([&told](const QString &, const QString &text) { told.append(text); });
    IniFile ini(m_path);
    // Reading still follows the link; it is writing that must not.
    QCOMPARE(ini.readString("s", "k", "fb"), dangling ? "fb"_ba : "theirs"_ba);
    ini.writeInteger("s", "n", 1);
    // The second write finds an ordinary file, so it adds its key without another message.
    ini.writeInteger("s", "m", 2);
    // Put back before any further check: the presenter refers to the local list, and a failing
    // check would return and leave it installed after the list is gone.
    ErrorBox::setPresenter(before);

    QCOMPARE(told, QStringList{m_path
                               + u" はシンボリックリンクでした。リンク先には書き込まず、"
                                 u"リンクをファイルに置き換えました."_s});
    QVERIFY(!QFileInfo(m_path).isSymLink());
    // The key k from the target must not turn up here. The new file holds just the two keys
    // written through this object.
    QCOMPARE(fileBytes(), "[s]\r\nn=1\r\nm=2\r\n"_ba);
    // The target must be as before: still absent if the link was dangling, otherwise with its old
    // bytes.
    if (dangling) {
        QVERIFY(!QFileInfo::exists(target));
    } else {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), theirs);
    }
}

// Two objects write in turn to one file. Each write has to start from what the file holds at that
// moment; an object working from a copy made earlier would drop the other's keys, such as b when
// the first object writes c.
void TestIniFile::twoObjectsOnOneFile()
{
    IniFile first(m_path);
    IniFile second(m_path);
    first.writeString("s", "a", "1");
    second.writeString("s", "b", "2");
    first.writeString("s", "c", "3");
    second.writeText("t", "d", "x\r\ny");
    first.writeInteger("s", "a", 4);

    QCOMPARE(fileBytes(), "[s]\r\na=4\r\nb=2\r\nc=3\r\n[t]\r\nd=x\r\nd.2=y\r\n"_ba);
    // Reads follow the same rule: each object sees what the other has written.
    QCOMPARE(first.readString("s", "b"), "2"_ba);
    QCOMPARE(first.readText("t", "d"), "x\r\ny"_ba);
    QCOMPARE(second.readInteger("s", "a", 0), 4);
}

void TestIniFile::badInputs_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("value");
    // "added=1" with its CR LF makes 9 bytes. A file without a section s also needs the header
    // "[s]" and its line break, 5 more, so 14.
    QTest::addColumn<int>("growth"); // bytes that writing s/added=1 adds

    QByteArray binary = "; binary\r\n"_ba;
    // A fixed seed gives the same bytes on each run, and the unsigned arithmetic wraps by
    // definition. The top byte is used because the low bits of such a generator repeat after short
    // periods.
    quint32 seed = 12345;
    for (int i = 0; i < 64 * 1024; ++i) {
        seed = seed * 1103515245u + 12345u;
        binary.append(char(seed >> 24));
    }
    // The leading line break ends whatever line the random bytes left open, so the header starts a
    // line of its own.
    binary.append("\r\n[s]\r\nk=v\r\n");

    QByteArray big;
    const QByteArray filler = "; a line of filler that takes up some room in the file\r\n"_ba;
    big.reserve(20 * 1024 * 1024 + filler.size());
    while (big.size() < 20 * 1024 * 1024)
        big.append(filler);
    big.append("[s]\r\nk=v\r\n");

    // Three oversized lines in a row: a value, a line without an equals sign, and a header. The
    // new key has to go in before that header.
    const QByteArray longLines = "[s]\r\nlong=" + QByteArray(100000, 'x') + "\r\n" + QByteArray(100000, 'y') + "\r\n["
                                 + QByteArray(100000, 'n') + "]\r\n";

    QTest::newRow("binary bytes") << binary << "k"_ba << true << "v"_ba << 9;
    // The last line has no line break. One must be added before the new key, so the file grows by
    // 2 + 9 = 11 bytes.
    QTest::newRow("NULs") << "[s]\r\nk=a\0b\r\n\0\0\0\r\nj=\0"_ba
                          << "k"_ba << true << "a\0b"_ba << 11;
    // The last line here also lacks a line break, yet growth is 9: the new key goes right after k,
    // ahead of the line that is no key.
    QTest::newRow("stray lead bytes") << "[s]\x81\r\nk=\x81\r\n\x81"_ba
                                      << "k"_ba << true << "\x81"_ba << 9;
    QTest::newRow("20 MB") << big << "k"_ba << true << "v"_ba << 9;
    // Reading cuts the value to 2047 bytes, but the growth of 9 shows that writing another key
    // leaves the long line at its full length.
    QTest::newRow("lines of 100 000 bytes") << longLines << "long"_ba << true << QByteArray(2047, 'x') << 9;
    QTest::newRow("only comments") << "; one\r\n;two\r\n"_ba
                                   << "k"_ba << false << QByteArray() << 14;
    QTest::newRow("no sections") << "k=v\r\nplain line\r\n"_ba
                                 << "k"_ba << false << QByteArray() << 14;
}

void TestIniFile::badInputs()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, key);
    QFETCH(bool, found);
    QFETCH(QByteArray, value);
    QFETCH(int, growth);

    writeFile(content);
    IniFile ini(m_path);
    QCOMPARE(ini.valueExists("s", key), found);
    QCOMPARE(ini.readString("s", key, "fb"), found ? value : "fb"_ba);
    // readText takes no fallback and gives empty text for a missing key.
    QCOMPARE(ini.readText("s", key), found ? value : QByteArray());

    ini.writeString("s", "added", "1");
    // Comparing the sizes shows that the write neither cut nor converted the rest of the file,
    // even at 20 MB.
    QCOMPARE(QFileInfo(m_path).size(), content.size() + growth);
    QCOMPARE(ini.readString("s", "added"), "1"_ba);
    QCOMPARE(ini.readString("s", key, "fb"), found ? value : "fb"_ba);
}

void TestIniFile::textRoundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("stored"); // the lines under [Input]
    QTest::addColumn<QByteArray>("read");

    // For texts that come back unchanged. The rows past the reading limit are added by hand,
    // because what is read there is shorter than what was written.
    const auto row = [](const char *name, const QByteArray &text, const QByteArray &stored) {
        QTest::newRow(name) << text << stored << text;
    };
    row("plain", "abc"_ba, "112=abc\r\n"_ba);
    row("empty", QByteArray(), "112=\r\n"_ba);
    row("placeholders and markers", "$year\x94\x4E$month\x8C\x8E$day\x93\xFA"_ba,
        "112=$year\x94\x4E$month\x8C\x8E$day\x93\xFA\r\n"_ba);
    // The first equals sign ends the key, so those after it belong to the value.
    row("equals sign", "a=b"_ba, "112=a=b\r\n"_ba);
    // Reading strips outer blanks, so a line with blanks at either end is stored in double quotes.
    row("blanks at the ends", "  a b\t"_ba, "112=\"  a b\t\"\r\n"_ba);
    // Reading also removes one pair of matching quotes. Text that already has such a pair gets
    // another round it, which is the one given up.
    row("double-quoted", "\"q\""_ba, "112=\"\"q\"\"\r\n"_ba);
    row("single-quoted", "'q'"_ba, "112=\"'q'\"\r\n"_ba);
    // A single quote character is no pair, so nothing would be removed and none is added.
    row("lone quote", "\""_ba, "112=\"\r\n"_ba);
    row("mismatched quotes", "\"q'"_ba, "112=\"q'\r\n"_ba);
    // The first line sits under the key itself; later ones add their number, from 2 on. A bare
    // number means that the line follows a CR LF.
    row("CR LF lines", "a\r\nb\r\nc"_ba, "112=a\r\n112.2=b\r\n112.3=c\r\n"_ba);
    // A break at the very end starts another, empty line. Without the empty 112.2 the break would
    // be lost.
    row("final line break", "a\r\n"_ba, "112=a\r\n112.2=\r\n"_ba);
    row("line break only", "\r\n"_ba, "112=\r\n112.2=\r\n"_ba);
    // A suffix names the break before its line: .lf for a lone LF and .cr for a lone CR.
    row("lone LF", "a\nb"_ba, "112=a\r\n112.2.lf=b\r\n"_ba);
    row("lone CR", "a\rb"_ba, "112=a\r\n112.2.cr=b\r\n"_ba);
    row("CR CR LF", "a\r\r\nb"_ba, "112=a\r\n112.2.cr=\r\n112.3=b\r\n"_ba);
    row("LF CR", "a\n\rb"_ba, "112=a\r\n112.2.lf=\r\n112.3.cr=b\r\n"_ba);
    row("blanks and quotes on several lines", " a \r\n\"b\"\r\n\t"_ba,
        "112=\" a \"\r\n112.2=\"\"b\"\"\r\n112.3=\"\t\"\r\n"_ba);
    row("lines that look like comments and headers", "x\r\n;y\r\n[z]"_ba, "112=x\r\n112.2=;y\r\n112.3=[z]\r\n"_ba);

    const QByteArray oneLong(3000, 'a');
    // The full 3000 bytes are written to the file; the limit of 2047 applies when reading.
    QTest::newRow("one line over 2047 bytes") << oneLong << "112=" + oneLong + "\r\n" << oneLong.left(2047);
    const QByteArray quotedLong = ' ' + oneLong;
    // The added quotes do not count towards the limit: the 2047 bytes read start with the blank
    // itself.
    QTest::newRow("blank-edged line over 2047 bytes") << quotedLong << "112=\"" + quotedLong + "\"\r\n"
                                                      << quotedLong.left(2047);

    QByteArray manyLines;
    QByteArray manyStored;
    for (int i = 1; i <= 30; ++i) {
        const QByteArray line(98, char('a' + i % 26));
        manyLines.append(i == 1 ? QByteArray() : "\r\n"_ba).append(line);
        manyStored.append(i == 1 ? "112"_ba : "112." + QByteArray::number(i)).append('=').append(line).append("\r\n");
    }
    QTest::newRow("30 lines over 2047 bytes") << manyLines << manyStored << manyLines.left(2047);
}

void TestIniFile::textRoundTrip()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, read);

    IniFile ini(m_path);
    ini.writeText("Input", "112", text);
    // The whole file is compared, so the header and line order are checked too, and no extra line
    // may appear.
    QCOMPARE(fileBytes(), "[Input]\r\n" + stored);
    QVERIFY(ini.valueExists("Input", "112"));
    QCOMPARE(ini.readText("Input", "112"), read);
}

void TestIniFile::textWrittenPlainly_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("plain line with blanks") << "[Input]\r\n112=  plain text  \r\n"_ba
                                            << "plain text"_ba;
    QTest::newRow("double-quoted line") << "[Input]\r\n112=\" quoted \"\r\n"_ba
                                        << " quoted "_ba;
    QTest::newRow("single-quoted line") << "[Input]\r\n112=' q '\r\n"_ba
                                        << " q "_ba;
    // A line break typed straight into the file ends the value. "line2" has no equals sign and no
    // number, so it is not picked up.
    QTest::newRow("line breaks written raw") << "[Input]\r\n112=line1\r\nline2\r\nx=y\r\n"_ba
                                             << "line1"_ba;
    QTest::newRow("over 2047 bytes") << "[Input]\r\n112=" + QByteArray(3000, 'z') + "\r\n" << QByteArray(2047, 'z');
    QTest::newRow("another key's continuation") << "[Input]\r\n112=a\r\n113.2=b\r\n"_ba
                                                << "a"_ba;
    // Lines are followed by number from 2 on. With 112.2 missing the text stops, and 112.3 is not
    // reached.
    QTest::newRow("a gap ends the text") << "[Input]\r\n112=a\r\n112.3=c\r\n"_ba
                                         << "a"_ba;
    // The break in the text comes from the key's name, not from the file's own line ends: a plain
    // 112.2 means CR LF even in a file written with LF.
    QTest::newRow("LF file") << "[Input]\n112=a\n112.2=b\n"_ba
                             << "a\r\nb"_ba;
    // A continuation line without its first line is no text, so the read gives nothing for 112.
    QTest::newRow("missing key") << "[Input]\r\n113=x\r\n112.2=y\r\n"_ba << QByteArray();
}

void TestIniFile::textWrittenPlainly()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, text);

    writeFile(content);
    QCOMPARE(IniFile(m_path).readText("Input", "112"), text);
}

void TestIniFile::textRewrite_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("after");

    // Lines left over from the longer text have to go, or the next read would add b and c to x.
    QTest::newRow("shorter text drops old lines") << "[Input]\r\n112=a\r\n112.2=b\r\n112.3=c\r\n113=keep\r\n"_ba
                                                  << "x"_ba
                                                  << "[Input]\r\n112=x\r\n113=keep\r\n"_ba;
    QTest::newRow("other break drops the old name") << "[Input]\r\n112=a\r\n112.2.LF=b\r\n"_ba
                                                    << "a\r\nb"_ba
                                                    << "[Input]\r\n112=a\r\n112.2=b\r\n"_ba;
    QTest::newRow("duplicate old lines all go") << "[Input]\r\n112=a\r\n112.2=b\r\n112.2=old\r\n"_ba
                                                << "x"_ba
                                                << "[Input]\r\n112=x\r\n"_ba;
    // The added lines go straight after the first one, ahead of key 113, not to the end of the
    // section.
    QTest::newRow("new lines stay together") << "[Input]\r\n112=a\r\n113=b\r\n"_ba
                                             << "x\r\ny\r\nz"_ba
                                             << "[Input]\r\n112=x\r\n112.2=y\r\n112.3=z\r\n113=b\r\n"_ba;
    QTest::newRow("existing lines replaced in place") << "[Input]\r\n112=a\r\n112.2=b\r\n113=c\r\n"_ba
                                                      << "1\r\n2\r\n3"_ba
                                                      << "[Input]\r\n112=1\r\n112.2=2\r\n112.3=3\r\n113=c\r\n"_ba;
    QTest::newRow("look-alike names kept")
        << "[Input]\r\n112=a\r\n112.02=k\r\n112.1=k\r\n1120=k\r\n112.x=k\r\n112.2.crx=k\r\n"_ba
        << "x"_ba
        << "[Input]\r\n112=x\r\n112.02=k\r\n112.1=k\r\n1120=k\r\n112.x=k\r\n112.2.crx=k\r\n"_ba;
    QTest::newRow("other section untouched") << "[Input]\r\n112=a\r\n[Other]\r\n112.2=k\r\n"_ba
                                             << "x"_ba
                                             << "[Input]\r\n112=x\r\n[Other]\r\n112.2=k\r\n"_ba;
}

void TestIniFile::textRewrite()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, after);

    writeFile(before);
    IniFile ini(m_path);
    ini.writeText("Input", "112", text);
    QCOMPARE(fileBytes(), after);
    // Reads back through the object that wrote, to show that leftovers do not join the new text.
    QCOMPARE(ini.readText("Input", "112"), text);
}

void TestIniFile::textRemove_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("one line") << "[Input]\r\n112=a\r\n113=keep\r\n"_ba
                              << "[Input]\r\n113=keep\r\n"_ba;
    // Removal takes the continuation lines along, whichever break their names carry.
    QTest::newRow("with its continuation lines") << "[Input]\r\n112=a\r\n112.2=b\r\n112.3.lf=c\r\n113=keep\r\n"_ba
                                                 << "[Input]\r\n113=keep\r\n"_ba;
    QTest::newRow("look-alike names kept") << "[Input]\r\n112=a\r\n1120=k\r\n112.1=k\r\n112.x=k\r\n"_ba
                                           << "[Input]\r\n1120=k\r\n112.1=k\r\n112.x=k\r\n"_ba;
    // The emptied section's line stays; a section without keys is none.
    QTest::newRow("other section untouched") << "[Input]\r\n112=a\r\n[Other]\r\n112=k\r\n"_ba
                                             << "[Input]\r\n[Other]\r\n112=k\r\n"_ba;
    // With nothing to remove the LF line ends stay as they are; the file is not converted to CR
    // LF.
    QTest::newRow("missing key leaves the bytes") << "[Input]\n113=keep\n"_ba
                                                  << "[Input]\n113=keep\n"_ba;
}

void TestIniFile::textRemove()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    writeFile(before);
    IniFile ini(m_path);
    ini.removeText("Input", "112");
    QCOMPARE(fileBytes(), after);
    QVERIFY(!ini.valueExists("Input", "112"));
    // After removal the text reads as empty, just like that of a key never written.
    QCOMPARE(ini.readText("Input", "112"), QByteArray());
}

// Runs the tests under a QCoreApplication, without a GUI. The class is declared in this source
// file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
