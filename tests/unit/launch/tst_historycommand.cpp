/*
 * Runs the built program with --history and compares its exit code and both output streams with
 * what a history filled by the test should give. fill writes the versions from steps() into the
 * store of a journal fixture, and the slots then start the program through quillory(). Versions
 * are stored oldest first but numbered from 1 for the newest, so the expected results run the
 * other way round from steps(). The last slot keeps a second writer open to check reading during a
 * transaction.
 */
#include "history/HistoryStore.h"
#include "tests/support/JournalFolder.h"

#include <QProcess>
#include <QTest>

using namespace Quillory;
using namespace Qt::StringLiterals;

namespace {

using Who = HistoryVersion::Who;

const QString Day = u"2000年11月20日"_s;
// The store takes the title as these bytes, while the program is given Day as text. Both must name
// the same entry, or the program would find no versions.
const QByteArray DayBytes = QByteArray::fromHex("32303030944e31318c8e323093fa");

struct Run
{
    // Stays -1 unless the program ended normally, so a run that failed to start, crashed or hung
    // cannot match an expected code of 0, 1 or 2.
    int exitCode = -1;
    // Kept as raw bytes, since a version may hold a NUL or bytes that are not valid UTF-8;
    // decoding would alter them before the comparison.
    QByteArray out;
    QString err;
};

// The built program as a person runs it from a terminal with no display:
// the journal's person folders are the fixture's, the clock's zone Tokyo's.
Run quillory(const QStringList &arguments, const QString &workingDirectory, const QString &locale = u"C.UTF-8"_s)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these the tester's own desktop and language settings do not reach the program, and
    // LC_ALL below decides the language.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"LANG"_s, u"LANGUAGE"_s})
        env.remove(name);
    env.insert(u"LC_ALL"_s, locale);
    env.insert(u"TZ"_s, u"Asia/Tokyo"_s);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workingDirectory);
    p.start(QStringLiteral(QUILLORY_PROGRAM), arguments);
    Run run;
    // waitForFinished also returns false when the program could not be started. After a timeout,
    // the QProcess destructor kills what is still running.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    run.out = p.readAllStandardOutput();
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

QDateTime at(int hour, int minute)
{
    // Steps are given in UTC but listed in Tokyo time, nine hours ahead: at(14, 59) shows as 23:59
    // on the 20th and at(15, 0) as midnight on the 21st, so the pair also checks the change of
    // date.
    return QDateTime(QDate(2000, 11, 20), QTime(hour, minute), Qt::UTC);
}

// The versions the store is filled with, oldest first; the deletion holds
// the bytes before it.
struct Step
{
    // Empty in two steps for different reasons: the Outside step really is a version of 0 bytes,
    // while the Deleted step leaves the field unused.
    QByteArray bytes;
    Who who;
    QDateTime time;
};

const QList<Step> &steps()
{
    // The sizes 8, 13, 0 and 5000, and 5000 again for the deletion, are spelled out in
    // listsEveryVersion_data, as are the times. A change here has to be made there too, and the
    // deletion needs a step before it.
    static const QList<Step> list{
        {"\x8f\x89\x82\xdf\x82\xc4\r\n"_ba, Who::Found, at(0, 5)},
        // No line break at the end, a NUL and a byte no character starts with.
        {"\x8f\x89\x82\xdf\r\n\0\xff tail"_ba, Who::Saved, at(1, 30)},
        {QByteArray(), Who::Outside, at(2, 0)},
        {QByteArray(5000, 'x'), Who::Saved, at(14, 59)},
        {QByteArray(), Who::Deleted, at(15, 0)},
    };
    return list;
}

void fill(const JournalFolder &journal)
{
    HistoryStore store;
    QVERIFY(store.open(HistoryStore::pathFor(journal.root()), HistoryStore::Mode::ReadWrite));
    for (const Step &step : steps()) {
        // markGone is given no bytes: the deletion is expected to show the 5000 of the step before
        // it.
        if (step.who == Who::Deleted)
            QVERIFY(store.markGone(DayBytes, DayBytes + ".txt", step.time));
        else
            QVERIFY(store.add(DayBytes, DayBytes + ".txt", step.bytes, step.who, step.time));
    }
    // Its time falls between two versions of the day's entry, so a lookup that mixed up the titles
    // would add a line to the list and shift the numbers.
    QVERIFY(store.add("memo", "memo.txt", "other entry", Who::Saved, at(3, 0)));
}

} // namespace

// quillory --history with the built program, on a history filled here:
// the list and every version's bytes, what is refused and how, and a
// reader beside a running program's writer.
class TestHistoryCommand final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsEveryVersion_data();
    void listsEveryVersion();
    void writesEachVersionUnchanged();
    void refusals_data();
    void refusals();
    void readsBesideTheWriter();
};

void TestHistoryCommand::listsEveryVersion_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("lines");

    // The padding counts a kana or kanji as two columns: 削除された takes 10 and is followed by 12
    // spaces, この画面で保存 takes 14 and is followed by 8, so both sizes start after column 22.
    QTest::newRow("Japanese") << u"ja_JP.UTF-8"_s
                              << QStringList{
                                     u"1  2000-11-21 00:00:00  削除された            5000 バイト"_s,
                                     u"2  2000-11-20 23:59:00  この画面で保存        5000 バイト"_s,
                                     u"3  2000-11-20 11:00:00  ほかのプログラム         0 バイト"_s,
                                     u"4  2000-11-20 10:30:00  この画面で保存          13 バイト"_s,
                                     u"5  2000-11-20 09:05:00  履歴を始めたときの版     8 バイト"_s,
                                 };
    QTest::newRow("English") << u"C.UTF-8"_s
                             << QStringList{
                                    u"1  2000-11-21 00:00:00  deleted                       5000 bytes"_s,
                                    u"2  2000-11-20 23:59:00  saved here                    5000 bytes"_s,
                                    u"3  2000-11-20 11:00:00  another program                  0 bytes"_s,
                                    u"4  2000-11-20 10:30:00  saved here                      13 bytes"_s,
                                    u"5  2000-11-20 09:05:00  there when the history began     8 bytes"_s,
                                };
}

void TestHistoryCommand::listsEveryVersion()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, lines);
    JournalFolder journal;
    fill(journal);
    // The folder named, and the working directory.
    for (const QStringList &arguments :
         {QStringList{u"--history"_s, Day, journal.root()}, QStringList{u"--history"_s, Day}}) {
        // Both forms run inside the journal folder and must print the same list, which shows that
        // leaving the folder out means the working directory.
        const Run run = quillory(arguments, journal.root(), locale);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out), lines.join(u'\n') + u'\n');
    }
}

void TestHistoryCommand::writesEachVersionUnchanged()
{
    JournalFolder journal;
    fill(journal);
    // Newest first; the deletion gives back the last bytes the file held.
    QList<QByteArray> expected;
    // Prepending turns the order round, and first() is then the version just before the deletion.
    // The result is 5000 bytes, 5000 bytes, nothing, 13 bytes and 8 bytes, with version n at index
    // n - 1.
    for (const Step &step : steps())
        expected.prepend(step.who == Who::Deleted ? expected.first() : step.bytes);
    for (qsizetype n = 1; n <= expected.size(); ++n) {
        // Started one level above the journal, so the relative name must be resolved against the
        // working directory. This relies on the fixture's root being called journal.
        const Run run = quillory({u"--history"_s, Day, QString::number(n), u"journal"_s}, journal.root() + u"/.."_s);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, expected[n - 1]);
    }
    // Versions are numbered for each title by itself: memo's one version is 1, although the day's
    // entry has later ones.
    const Run other = quillory({u"--history"_s, u"memo"_s, u"1"_s}, journal.root());
    QCOMPARE(other.exitCode, 0);
    QCOMPARE(other.out, "other entry"_ba);
}

void TestHistoryCommand::refusals_data()
{
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // %1: the journal folder

    // Exit code 1 stands for a history that lacks what was asked for. Code 2, in the last two
    // rows, stands for arguments that cannot be used: a folder that does not exist or an
    // impossible title.
    QTest::newRow("no history yet") << false << QStringList{u"--history"_s, Day} << u"C.UTF-8"_s << 1
                                    << u"quillory: There is no history of the journal folder %1 yet.\n"_s;
    QTest::newRow("no history yet, Japanese") << false << QStringList{u"--history"_s, Day} << u"ja_JP.UTF-8"_s << 1
                                              << u"quillory: 日記フォルダ %1 の履歴はまだありません。\n"_s;
    QTest::newRow("no version of the entry")
        << true << QStringList{u"--history"_s, u"2000年11月21日"_s} << u"ja_JP.UTF-8"_s << 1
        << u"quillory: 履歴に 2000年11月21日 の版はありません。\n"_s;
    QTest::newRow("a version past the oldest")
        << true << QStringList{u"--history"_s, Day, u"6"_s} << u"ja_JP.UTF-8"_s << 1
        << u"quillory: 2000年11月20日 の版は 1 から 5 までです（6 は指定できません）。\n"_s;
    QTest::newRow("a version past the oldest, English")
        << true << QStringList{u"--history"_s, u"memo"_s, u"2"_s} << u"C.UTF-8"_s << 1
        << u"quillory: memo has versions 1 to 1 only (not 2).\n"_s;
    QTest::newRow("a folder that is not there")
        << true << QStringList{u"--history"_s, Day, u"1"_s, u"日記"_s} << u"ja_JP.UTF-8"_s << 2
        << u"quillory: フォルダ 日記 がありません。\n"_s;
    QTest::newRow("a title no entry can have") << true << QStringList{u"--history"_s, u"😀"_s} << u"ja_JP.UTF-8"_s << 2
                                               << u"quillory: 題名 😀 には日記の題名に使えない文字（😀）があります\n"
                                                  u"使い方は「quillory --help」で表示できます。\n"_s;
}

void TestHistoryCommand::refusals()
{
    QFETCH(bool, filled);
    QFETCH(QStringList, arguments);
    QFETCH(QString, locale);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    JournalFolder journal;
    if (filled)
        fill(journal);
    // Taken after fill, so the history it made counts as present. It looks at the level above the
    // journal, hidden names included, to notice anything the program adds beside it.
    const QStringList before = QDir(journal.root() + u"/.."_s).entryList(QDir::AllEntries | QDir::Hidden);
    const Run run = quillory(arguments, journal.root(), locale);
    // Rows without %1 come back from arg unchanged, with a warning from Qt in the test's log.
    QCOMPARE(run.err, message.arg(journal.root()));
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.exitCode, exitCode);
    // A refusal makes nothing, not even an empty history.
    QCOMPARE(QDir(journal.root() + u"/.."_s).entryList(QDir::AllEntries | QDir::Hidden), before);
    QVERIFY(!QFileInfo::exists(HistoryStore::pathFor(journal.root())) || filled);
}

void TestHistoryCommand::readsBesideTheWriter()
{
    JournalFolder journal;
    fill(journal);
    // A running program's writer in the middle of a commit: the reader
    // sees what was committed, neither waits nor takes the journal's lock.
    HistoryStore writer;
    QVERIFY(writer.open(HistoryStore::pathFor(journal.root()), HistoryStore::Mode::ReadWrite));
    writer.begin();
    QVERIFY(writer.add(DayBytes, DayBytes + ".txt", "uncommitted", Who::Saved, at(16, 0)));
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    // quillory() copies this process's environment, so the variable reaches the program. The
    // folder is new and empty, so anything the program put there would show up below.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const Run run = quillory({u"--history"_s, Day, u"1"_s}, journal.root());
    qunsetenv("XDG_RUNTIME_DIR");
    QCOMPARE(run.exitCode, 0);
    // Version 1 is still the deletion with its 5000 bytes; the text added by the open transaction
    // must not be seen.
    QCOMPARE(run.out, QByteArray(5000, 'x'));
    QCOMPARE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    writer.commit();
    // The same request after the commit gives the new text, so the earlier result came from the
    // transaction and not from a failed add.
    QCOMPARE(quillory({u"--history"_s, Day, u"1"_s}, journal.root()).out, "uncommitted"_ba);
}

QTEST_GUILESS_MAIN(TestHistoryCommand)
#include "tst_historycommand.moc"
