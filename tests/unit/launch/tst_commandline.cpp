/*
 * Checks how CommandLine sorts a list of arguments into a request, a folder, an exit code and a
 * text to print. Rows pass from a data slot to the slot of the same name: requests covers starting
 * the program, help, version and mistakes, history covers the --history option, and answers looks
 * at the wording. The first two build their command line once in each language, since what was
 * asked for must not depend on the language of the reply. The help rows of answers need the
 * configuration folder that initTestCase sets.
 */
#include "launch/core/CommandLine.h"
#include "launch/core/QtJapanese.h"
#include "launch/core/UserConfig.h"

#include <QTest>

#include <limits>
#include <optional>

using namespace Quillory;
using namespace Qt::StringLiterals;

// Qt Test calls the private slots as tests, initTestCase ahead of the others, and feeds a slot
// with the rows of the one named the same plus _data. A function declared outside that section
// would not be run.
class TestCommandLine final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void requests_data();
    void requests();
    void history_data();
    void history();
    void answers_data();
    void answers();
};

// Qt Test runs this once before the data slots, so UserConfig::path() in answers_data already sees
// the made-up folder. That call has to stay inside the slot: a static initialiser would run before
// the variable is set.
void TestCommandLine::initTestCase()
{
    // The help names the person's configuration file.
    qputenv("XDG_CONFIG_HOME", "/home/someone/.config");
}

void TestCommandLine::requests_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Request>("request");
    // Compared only where the row expects Run. In the help, version and mistake rows this column
    // and the next are fillers.
    QTest::addColumn<QString>("folder");
    // Tells apart two cases in which the folder is empty: false stands for the working directory,
    // true for the default folder.
    QTest::addColumn<bool>("defaultFolder");
    QTest::addColumn<int>("exitCode");

    using R = CommandLine::Request;
    QTest::newRow("nothing: the working directory") << QStringList{} << R::Run << QString() << false << 0;
    QTest::newRow("a folder") << QStringList{u"/home/someone/日記"_s} << R::Run << u"/home/someone/日記"_s << false
                              << 0;
    QTest::newRow("a relative folder") << QStringList{u"日記"_s} << R::Run << u"日記"_s << false << 0;
    // After -- the parser stops looking for options, so -x arrives as a folder. Without it the
    // same text is refused, as the row with dir and -x shows.
    QTest::newRow("a folder named like an option, after --")
        << QStringList{u"--"_s, u"-x"_s} << R::Run << u"-x"_s << false << 0;
    QTest::newRow("the default folder") << QStringList{u"--default-folder"_s} << R::Run << QString() << true << 0;
    QTest::newRow("--help") << QStringList{u"--help"_s} << R::Help << QString() << false << 0;
    QTest::newRow("-h") << QStringList{u"-h"_s} << R::Help << QString() << false << 0;
    QTest::newRow("help wins over a folder")
        << QStringList{u"dir"_s, u"--help"_s} << R::Help << QString() << false << 0;
    // Help takes precedence over the check on the number of folders: a and b alone are a mistake
    // with exit code 2, but with -h beside them the help is shown with exit code 0.
    QTest::newRow("help wins over a mistake in the folders")
        << QStringList{u"a"_s, u"b"_s, u"-h"_s} << R::Help << QString() << false << 0;
    QTest::newRow("--version") << QStringList{u"--version"_s} << R::Version << QString() << false << 0;
    QTest::newRow("-v") << QStringList{u"-v"_s} << R::Version << QString() << false << 0;
    QTest::newRow("an unknown option") << QStringList{u"--bogus"_s} << R::Mistake << QString() << false << 2;
    QTest::newRow("an unknown option beside a folder")
        << QStringList{u"dir"_s, u"-x"_s} << R::Mistake << QString() << false << 2;
    QTest::newRow("two folders") << QStringList{u"a"_s, u"b"_s} << R::Mistake << QString() << false << 2;
    // The two ways of choosing a folder exclude each other; neither may quietly win over the
    // other.
    QTest::newRow("a folder and the default folder")
        << QStringList{u"a"_s, u"--default-folder"_s} << R::Mistake << QString() << false << 2;
    // The null QString stands for an argument that is there but empty. It must not pass for a
    // missing one, which would start the program in the working directory.
    QTest::newRow("an empty folder name") << QStringList{QString()} << R::Mistake << QString() << false << 2;
    QTest::newRow("an option's value where none is taken")
        << QStringList{u"--default-folder=x"_s} << R::Mistake << QString() << false << 2;
}

void TestCommandLine::requests()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Request, request);
    QFETCH(QString, folder);
    QFETCH(bool, defaultFolder);
    QFETCH(int, exitCode);
    for (const Language language : {Language::English, Language::Japanese}) {
        // The program's own name comes first, as in argv, so the rows list just what a person
        // types after it.
        const CommandLine line(QStringList{u"quillory"_s} + arguments, language);
        QCOMPARE(line.request(), request);
        // A run has nothing to print, so its answer must be empty.
        if (request == CommandLine::Request::Run) {
            QCOMPARE(line.folder(), folder);
            QCOMPARE(line.defaultFolder(), defaultFolder);
            QCOMPARE(line.answer(), QString());
        } else {
            // An empty text fails here too, so this also shows that help, version and mistakes
            // have something to print. Ending in a line break keeps the terminal's next prompt on
            // a line of its own.
            QVERIFY(line.answer().endsWith(u'\n'));
        }
        QCOMPARE(line.exitCode(), exitCode);
    }
}

// The rows pin down how words beside the title are told apart: a lone one made of digits is a
// version, a lone one of another shape is a folder, and of two the first must be the version.
void TestCommandLine::history_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Request>("request");
    QTest::addColumn<QByteArray>("title"); // in code page 932
    // 0 means that no version was named and the list is wanted. It can stand for that because a
    // typed 0 is refused, as a row below checks.
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("defaultFolder");

    using R = CommandLine::Request;
    const QString day = u"2000年11月20日"_s;
    // 2000年11月20日 in code page 932.
    const QByteArray dayBytes = QByteArray::fromHex("32303030944e31318c8e323093fa");
    QTest::newRow("the list, in the working directory")
        << QStringList{u"--history"_s, day} << R::History << dayBytes << 0 << QString() << false;
    QTest::newRow("the list, with =") << QStringList{u"--history="_s + day} << R::History << dayBytes << 0 << QString()
                                      << false;
    QTest::newRow("the list of a folder")
        << QStringList{u"--history"_s, day, u"日記"_s} << R::History << dayBytes << 0 << u"日記"_s << false;
    // The option takes the one word after it as the title, so the folder may stand on either side
    // with the same result as in the row above.
    QTest::newRow("the list, folder first")
        << QStringList{u"日記"_s, u"--history"_s, day} << R::History << dayBytes << 0 << u"日記"_s << false;
    QTest::newRow("the list of the default folder")
        << QStringList{u"--history"_s, day, u"--default-folder"_s} << R::History << dayBytes << 0 << QString() << true;
    QTest::newRow("a version") << QStringList{u"--history"_s, day, u"3"_s} << R::History << dayBytes << 3 << QString()
                               << false;
    QTest::newRow("a version of a folder")
        << QStringList{u"--history"_s, day, u"12"_s, u"日記"_s} << R::History << dayBytes << 12 << u"日記"_s << false;
    // The ./ keeps the word from being all digits, so it is a folder and the version stays 0. A
    // bare 12 would ask for version 12 in the working directory.
    QTest::newRow("a folder named with digits, as the help says")
        << QStringList{u"--history"_s, day, u"./12"_s} << R::History << dayBytes << 0 << u"./12"_s << false;
    // Once 1 has been taken as the version, the next word is a folder even though it is all
    // digits.
    QTest::newRow("a version and a folder named with digits")
        << QStringList{u"--history"_s, day, u"1"_s, u"12"_s} << R::History << dayBytes << 1 << u"12"_s << false;
    // Twenty nines are too many even for an unsigned 64-bit integer, which ends at
    // 18446744073709551615. The number must stop at the largest int; a failed conversion giving 0
    // would turn the request into a list.
    QTest::newRow("a number past any history")
        << QStringList{u"--history"_s, day, u"99999999999999999999"_s} << R::History << dayBytes
        << std::numeric_limits<int>::max() << QString() << false;
    QTest::newRow("a title of ASCII") << QStringList{u"--history"_s, u"memo"_s} << R::History << "memo"_ba << 0
                                      << QString() << false;
    // The usual table for code page 932 pairs the bytes 81 60 with the fullwidth tilde U+FF5E, not
    // with the wave dash U+301C. A plain lookup would find no bytes for the typed character, so it
    // has to be mapped to that pair as well.
    QTest::newRow("a wave dash as an input method types it")
        << QStringList{u"--history"_s, u"〜"_s} << R::History << QByteArray::fromHex("8160") << 0 << QString() << false;
    QTest::newRow("help wins over the history")
        << QStringList{u"--history"_s, day, u"-h"_s} << R::Help << QByteArray() << 0 << QString() << false;

    // From here on the rows expect a mistake, and history does not compare their title, version,
    // folder and flag.
    QTest::newRow("no title") << QStringList{u"--history"_s} << R::Mistake << QByteArray() << 0 << QString() << false;
    QTest::newRow("an empty title") << QStringList{u"--history"_s, QString()} << R::Mistake << QByteArray() << 0
                                    << QString() << false;
    QTest::newRow("a title code page 932 cannot hold")
        << QStringList{u"--history"_s, u"日記😀"_s} << R::Mistake << QByteArray() << 0 << QString() << false;
    QTest::newRow("two titles") << QStringList{u"--history"_s, day, u"--history"_s, u"memo"_s} << R::Mistake
                                << QByteArray() << 0 << QString() << false;
    QTest::newRow("version 0") << QStringList{u"--history"_s, day, u"0"_s} << R::Mistake << QByteArray() << 0
                               << QString() << false;
    // A lone x would be taken for a folder, as 日記 is above. With another word after it, x stands
    // in the version's place and is refused.
    QTest::newRow("a version that is no number")
        << QStringList{u"--history"_s, day, u"x"_s, u"日記"_s} << R::Mistake << QByteArray() << 0 << QString() << false;
    QTest::newRow("a negative version, taken for an option")
        << QStringList{u"--history"_s, day, u"-1"_s} << R::Mistake << QByteArray() << 0 << QString() << false;
    QTest::newRow("two folders after the version") << QStringList{u"--history"_s, day, u"1"_s, u"a"_s, u"b"_s}
                                                   << R::Mistake << QByteArray() << 0 << QString() << false;
    QTest::newRow("a folder and the default folder") << QStringList{u"--history"_s, day, u"a"_s, u"--default-folder"_s}
                                                     << R::Mistake << QByteArray() << 0 << QString() << false;
}

void TestCommandLine::history()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Request, request);
    QFETCH(QByteArray, title);
    QFETCH(int, version);
    QFETCH(QString, folder);
    QFETCH(bool, defaultFolder);
    for (const Language language : {Language::English, Language::Japanese}) {
        const CommandLine line(QStringList{u"quillory"_s} + arguments, language);
        QCOMPARE(line.request(), request);
        if (request == CommandLine::Request::History) {
            QCOMPARE(line.historyTitleBytes(), title);
            QCOMPARE(line.historyVersion(), version);
            QCOMPARE(line.folder(), folder);
            QCOMPARE(line.defaultFolder(), defaultFolder);
            QCOMPARE(line.answer(), QString());
            QCOMPARE(line.exitCode(), 0);
        } else {
            QVERIFY(line.answer().endsWith(u'\n'));
            // There is no column for the exit code, as it follows from the request: 2 for a
            // mistake, and 0 for help, the other request that gets here.
            QCOMPARE(line.exitCode(), request == CommandLine::Request::Mistake ? 2 : 0);
        }
    }
}

void TestCommandLine::answers_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("lines"); // lines the answer holds, in this order

    const QString config = UserConfig::path();
    // The program is called by its full path, yet the usage line must show the bare name.
    // Fragments such as "  -h, --help " end in a blank, so a longer option name cannot match in
    // their place, while the width of the gap before the description stays open.
    QTest::newRow("help, English")
        << Language::English << QStringList{u"/usr/bin/quillory"_s, u"--help"_s}
        << QStringList{u"Usage: quillory [options] [DIR]"_s,
                       u"Quillory: a plain-text journal, one file per day, with a Japanese user interface."_s,
                       u"Options:"_s,
                       u"  -h, --help "_s,
                       u"  -v, --version "_s,
                       u"  --default-folder "_s,
                       config,
                       u"  --history <TITLE> "_s,
                       u"version N's bytes to standard output"_s,
                       u"Arguments:"_s,
                       u"  DIR "_s};
    QTest::newRow("help, Japanese") << Language::Japanese << QStringList{u"./quillory"_s, u"-h"_s}
                                    << QStringList{u"使い方: quillory [オプション] [DIR]"_s,
                                                   u"Quillory: 1 日 1 つのテキストファイルに書く日記帳です。"_s,
                                                   u"オプション:"_s,
                                                   u"このヘルプを表示します。"_s,
                                                   u"バージョンを表示します。"_s,
                                                   u"  --default-folder "_s,
                                                   config + u" の [Journal] に"_s,
                                                   u"~/Quillory"_s,
                                                   u"  --history <TITLE> "_s,
                                                   u"新しい順に一覧します（1 が最新）。"_s,
                                                   u"数字だけの名前のフォルダは ./12 のように書きます。"_s,
                                                   u"引数:"_s,
                                                   u"  DIR "_s,
                                                   u"日記フォルダ（省略すると今いるフォルダ）。"_s};
    // The neighbouring literals join into one: the u prefix extends to the macro's plain string,
    // and the empty literal at the end lends its _s suffix to the whole. QUILLORY_VERSION must
    // therefore be a string literal.
    QTest::newRow("version, English") << Language::English << QStringList{u"quillory"_s, u"--version"_s}
                                      << QStringList{u"Quillory " QUILLORY_VERSION ""_s};
    QTest::newRow("version, Japanese") << Language::Japanese << QStringList{u"quillory"_s, u"-v"_s}
                                       << QStringList{u"Quillory " QUILLORY_VERSION ""_s};
    QTest::newRow("Qt's own mistake, English")
        << Language::English << QStringList{u"quillory"_s, u"--bogus"_s}
        << QStringList{u"quillory: Unknown option 'bogus'."_s, u"Try “quillory --help” for more information."_s};
    QTest::newRow("Qt's own mistake, Japanese") << Language::Japanese << QStringList{u"quillory"_s, u"--bogus"_s}
                                                << QStringList{u"quillory: 'bogus' は未知のオプションです。"_s,
                                                               u"使い方は「quillory --help」で表示できます。"_s};
    QTest::newRow("two folders, English") << Language::English << QStringList{u"quillory"_s, u"a"_s, u"b"_s}
                                          << QStringList{u"quillory: Only one folder can be given: a b"_s};
    // é occurs twice in résumé but stands once in the brackets, so a repeated character is named a
    // single time.
    QTest::newRow("a title code page 932 cannot hold, English")
        << Language::English << QStringList{u"quillory"_s, u"--history"_s, u"résumé"_s}
        << QStringList{u"quillory: The title résumé holds characters no entry title can hold (é)"_s};
    QTest::newRow("version 0, Japanese") << Language::Japanese
                                         << QStringList{u"quillory"_s, u"--history"_s, u"日"_s, u"0"_s}
                                         << QStringList{u"quillory: 版の番号は 1 以上の数で指定します: 0"_s};
    QTest::newRow("two folders, Japanese") << Language::Japanese << QStringList{u"quillory"_s, u"a"_s, u"b"_s}
                                           << QStringList{u"quillory: フォルダは 1 つしか指定できません: a b"_s};
}

void TestCommandLine::answers()
{
    QFETCH(Language, language);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);
    // Qt's own words ("Usage:", its parse errors) are Japanese only with
    // its catalog installed, as the program installs it for a Japanese
    // locale.
    std::optional<QtJapanese> qtJapanese;
    if (language == Language::Japanese) {
        // Being local to the function, the object is there throughout the CommandLine call below
        // and is destroyed when the row ends; English rows never make one.
        qtJapanese.emplace();
        QVERIFY2(qtJapanese->installed(), "Qt's Japanese catalog (qt6-translations-l10n) is missing");
    }
    const QString answer = CommandLine(arguments, language).answer();
    // The search goes on behind the previous match, so the fragments must come in the listed order
    // without overlapping, and one piece of text cannot serve for two of them. Whatever lies
    // between them is ignored.
    qsizetype from = 0;
    for (const QString &line : lines) {
        const qsizetype at = answer.indexOf(line, from);
        QVERIFY2(at >= 0, qPrintable(u"\"%1\" is not in (or not in order in):\n%2"_s.arg(line, answer)));
        from = at + line.size();
    }
    // The limit of 0x3000 lets through é (0xE9) and the curly quotes of the hint (0x201C and
    // 0x201D), while kana and kanji lie above it.
    if (language == Language::English) {
        // Nothing Japanese leaks into an English terminal.
        for (const QChar c : answer)
            QVERIFY2(c.unicode() < 0x3000, qPrintable(answer));
    }
}

// Makes a QCoreApplication, so the test needs no display. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
