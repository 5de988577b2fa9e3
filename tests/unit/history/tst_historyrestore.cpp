/*
 * Puts a deleted entry's last version back through HistoryRestore::restore and checks both the
 * outcome it returns and what is on disk afterwards. For each row, prepare() sets up what stands
 * at the path, and everything() lists the temporary folder before and after the call. A restored
 * file may add only itself and its folders, and a refusal may change nothing. The list takes in
 * what lies beside the journal too, so a write that escaped it would show. A folder that cannot be
 * made is tested apart, because it comes as an AppError and not as an outcome.
 */
#include "history/HistoryRestore.h"
#include "platform/AppError.h"
#include "tests/support/JournalFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

using Outcome = HistoryRestore::Outcome;

// What stands in the journal before the restore.
enum class Before {
    Nothing,
    MonthFolder, // 11月/ is there, empty
    FileThere, // the entry's file is back, other bytes
    EmptyFileThere,
    DanglingLinkThere, // a link where the file was, pointing nowhere
    FolderThere, // a folder under the file's name
    MonthLinkOut, // 11月 is a link to a folder beside the journal
};

// Paths as a version carries them: UTF-8 bytes relative to the journal folder, with the same file
// name at three depths.
const QByteArray Day = u"2000年11月20日.TXT"_s.toUtf8();
const QByteArray InMonth = u"11月/2000年11月20日.TXT"_s.toUtf8();
const QByteArray InYear = u"2000年/11月/2000年11月20日.TXT"_s.toUtf8();
const QByteArray Text = "\x8c\xdf\x91\x4f\r\nmorning\r\n"_ba; // 午前 in code page 932

// The file cases build on the row's path. The two month folder cases use the fixed name 11月, so
// they only make sense together with InMonth.
void prepare(const JournalFolder &journal, Before before, const QByteArray &path)
{
    const QString file = journal.path(QFile::decodeName(path));
    switch (before) {
    case Before::Nothing:
        return;
    case Before::MonthFolder:
        journal.mkdir(u"11月"_s);
        return;
    case Before::FileThere:
        journal.write(QFile::decodeName(path), "theirs");
        return;
    case Before::EmptyFileThere:
        journal.write(QFile::decodeName(path), QByteArray());
        return;
    case Before::DanglingLinkThere:
        // A link can only be made in a folder that exists. Its target nowhere.TXT is never
        // written, which is what leaves it dangling.
        QDir().mkpath(QFileInfo(file).path());
        QVERIFY(QFile::link(journal.path(u"nowhere.TXT"_s), file));
        return;
    case Before::FolderThere:
        QVERIFY(QDir().mkpath(file));
        return;
    case Before::MonthLinkOut:
        journal.mkdir(u"../elsewhere"_s);
        QVERIFY(QFile::link(journal.path(u"../elsewhere"_s), journal.path(u"11月"_s)));
        return;
    }
    QFAIL("unknown setup");
}

// Every file and folder below the journal's temporary folder (the journal
// and what lies beside it), with the file's bytes.
QStringList everything(const JournalFolder &journal)
{
    QStringList out;
    const QDir top(journal.path(u".."_s));
    // A queue of folders still to be listed. Each folder found is put at its end, and names are
    // sorted within a folder, so two calls on an unchanged disk give equal lists.
    QList<QString> folders{top.absolutePath()};
    while (!folders.isEmpty()) {
        const QDir folder(folders.takeFirst());
        // QDir leaves out links that point nowhere unless System is asked for, and the dangling
        // link has to be in the list.
        for (const QFileInfo &info :
             folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
            const QString name = top.relativeFilePath(info.absoluteFilePath());
            // Asked before isDir(), which follows links: a link to a folder would otherwise be
            // walked as if it were a folder of its own.
            if (info.isSymLink()) {
                out.append(name + u" -> link"_s);
            } else if (info.isDir()) {
                out.append(name + u'/');
                folders.append(info.absoluteFilePath());
            } else {
                QFile f(info.absoluteFilePath());
                (void)f.open(QIODevice::ReadOnly);
                // Hex keeps any bytes comparable as text.
                out.append(name + u' ' + QString::fromLatin1(f.readAll().toHex()));
            }
        }
    }
    return out;
}

} // namespace

// A deleted entry's last version back in its place: where that may be, and
// what stands there that it must never replace.
class TestHistoryRestore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void restore_data();
    void restore();
    void fileInPlaceOfTheFolderIsAFailure();
};

void TestHistoryRestore::restore_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<Before>("before");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("in the journal folder") << Day << Before::Nothing << Outcome::Restored;
    QTest::newRow("its month folder is there") << InMonth << Before::MonthFolder << Outcome::Restored;
    QTest::newRow("its month folder is made again") << InMonth << Before::Nothing << Outcome::Restored;
    QTest::newRow("its year and month folders are made again") << InYear << Before::Nothing << Outcome::Restored;

    QTest::newRow("a file is there now") << Day << Before::FileThere << Outcome::FileThere;
    QTest::newRow("an empty file is there now") << InMonth << Before::EmptyFileThere << Outcome::FileThere;
    QTest::newRow("a dangling link is there now") << Day << Before::DanglingLinkThere << Outcome::FileThere;
    QTest::newRow("a folder is there now") << Day << Before::FolderThere << Outcome::FileThere;

    QTest::newRow("an absolute path") << "/tmp/2000年11月20日.TXT"_ba << Before::Nothing << Outcome::OutsideJournal;
    QTest::newRow("climbing out") << "../2000年11月20日.TXT"_ba << Before::Nothing << Outcome::OutsideJournal;
    // The first .. only leaves 11月, the second leaves the journal.
    QTest::newRow("climbing out from a month folder")
        << "11月/../../2000年11月20日.TXT"_ba << Before::Nothing << Outcome::OutsideJournal;
    // This would still lead into the journal, yet a path with such a part is refused as it stands.
    QTest::newRow("a dot part") << "./2000年11月20日.TXT"_ba << Before::Nothing << Outcome::OutsideJournal;
    QTest::newRow("an empty part") << "11月//2000年11月20日.TXT"_ba << Before::Nothing << Outcome::OutsideJournal;
    QTest::newRow("no path at all") << QByteArray() << Before::Nothing << Outcome::OutsideJournal;
    // The length is given because the constructor would otherwise stop at the NUL: 8 bytes of
    // name, the NUL and 4 bytes after it make 13.
    QTest::newRow("a NUL in the name") << QByteArray("2000.TXT\0../x", 13) << Before::Nothing
                                       << Outcome::OutsideJournal;
    // Nothing in the path itself tells that it leads out; only the link on disk does.
    QTest::newRow("the month folder is a link out of the journal")
        << InMonth << Before::MonthLinkOut << Outcome::OutsideJournal;
    // The literal is split because a hex escape takes in every hex digit that follows: \x4e
    // directly before 11 would be read as one number.
    QTest::newRow("a name in code page 932 bytes") << "2000\x94\x4e"
                                                      "11\x8c\x8e"
                                                      "20\x93\xfa.TXT"_ba
                                                   << Before::Nothing << Outcome::NameNotWritable;
}

void TestHistoryRestore::restore()
{
    QFETCH(QByteArray, path);
    QFETCH(Before, before);
    QFETCH(Outcome, outcome);
    JournalFolder journal;
    prepare(journal, before, path);
    // Taken after prepare(), so that what stands in the way is part of the state that must
    // survive.
    const QStringList was = everything(journal);

    HistoryVersion version;
    version.title = "2000\x94\x4e"
                    "11\x8c\x8e"
                    "20\x93\xfa"_ba;
    version.path = path;
    version.who = HistoryVersion::Who::Deleted;
    QCOMPARE(HistoryRestore::restore(journal.root(), version, Text), outcome);

    if (outcome == Outcome::Restored) {
        QCOMPARE(journal.read(QFile::decodeName(path)), Text);
        QCOMPARE(HistoryRestore::refusal(outcome, version), QString());
        // Nothing but the file and its folders was added.
        QStringList added = everything(journal);
        // Takes away what was there before. An entry whose bytes changed no longer matches its old
        // line and would stay in the list.
        for (const QString &entry : was)
            added.removeOne(entry);
        // Each entry left, cut at the first space and without "journal/", must be a beginning of
        // the path. For InMonth that allows 11月/ and 11月/2000年11月20日.TXT, and nothing else.
        for (const QString &entry : std::as_const(added))
            QVERIFY2(path.startsWith(QFile::encodeName(entry.section(u' ', 0, 0).mid(qsizetype(u"journal/"_s.size())))),
                     qPrintable(entry));
    } else {
        QCOMPARE(everything(journal), was);
        // The date has to come from the version's title: in the row with no path at all there is
        // nothing else to take it from.
        QVERIFY(HistoryRestore::refusal(outcome, version).contains(u"2000年11月20日"_s));
    }
}

// A file under the month folder's name: no folder can be made there.
void TestHistoryRestore::fileInPlaceOfTheFolderIsAFailure()
{
    JournalFolder journal;
    journal.write(u"11月"_s, "not a folder");
    HistoryVersion version;
    version.path = InMonth;
    QVERIFY_THROWS_EXCEPTION(AppError, HistoryRestore::restore(journal.root(), version, Text));
    // The file in the way keeps its bytes although the restore failed.
    QCOMPARE(journal.read(u"11月"_s), "not a folder"_ba);
}

QTEST_GUILESS_MAIN(TestHistoryRestore)
#include "tst_historyrestore.moc"
