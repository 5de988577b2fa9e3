/*
 * Turns the argument list into one request with its checked values, and later into the text that
 * answers a request for help or the version, or a mistake. Both steps run the same parse over a
 * freshly built Qt parser. The constructor keeps the request, the folder and the history values
 * but drops the wording of a mistake; answer() parses the stored arguments again, so that Qt's own
 * words come out in the translation installed by then. Nothing here prints or exits: the caller
 * acts on the request, the answer and the exit code.
 */
#include "launch/core/CommandLine.h"

#include "launch/core/UserConfig.h"
#include "platform/Cp932.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <limits>

namespace Quillory {

#ifndef QUILLORY_VERSION
#error "QUILLORY_VERSION must name the program's version"
#endif

namespace {

// Qt's own --help and --version descriptions are missing from its Japanese
// catalog, so the program names both options itself.
struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}};
    QCommandLineOption defaultFolder{QStringLiteral("default-folder")};
    // The third argument names a value, which is what makes --history take the word after it. The
    // description stays empty until the constructor sets it in the right language.
    QCommandLineOption history{QStringLiteral("history"), QString(), QStringLiteral("TITLE")};

    explicit Parser(Language language)
    {
        const bool ja = language == Language::Japanese;
        const QString config = QDir::toNativeSeparators(UserConfig::path());
        // Japanese has no spaces for Qt's help layout to break lines at, so
        // its lines are broken by hand.
        parser.setApplicationDescription(
            ja ? QStringLiteral("Quillory: 1 日 1 つのテキストファイルに書く日記帳です。\n"
                                "指定したフォルダ（指定しなければ今いるフォルダ）で日記を書きます。")
               : QStringLiteral("Quillory: a plain-text journal, one file per day, with a Japanese user interface.\n"
                                "It works in the folder given, or else in the current folder."));
        // addOption() stores a copy of the option, so the descriptions must be set before the
        // options are added below; one set afterwards would be missing from the help.
        help.setDescription(ja ? QStringLiteral("このヘルプを表示します。") : QStringLiteral("Show this help."));
        version.setDescription(ja ? QStringLiteral("バージョンを表示します。") : QStringLiteral("Show the version."));
        defaultFolder.setDescription(
            ja ? QStringLiteral("いつもの日記フォルダで書きます。\n"
                                "%1 の [Journal] に\n"
                                "Folder=フォルダ名 と書けばそのフォルダ、\n"
                                "なければ ~/Quillory（初めてのときに作ります）。\n"
                                "デスクトップのメニューからはこの形で起動します。")
                     .arg(config)
               : QStringLiteral("Work in your own journal folder: the one named by Folder= in the [Journal] "
                                "section of %1, or else ~/Quillory (made on the first start). "
                                "The desktop menu starts Quillory this way.")
                     .arg(config));
        history.setDescription(
            ja ? QStringLiteral("題名が TITLE の日記の履歴にある版を\n"
                                "新しい順に一覧します（1 が最新）。\n"
                                "TITLE の後に番号 N を書くと、その版の中身を\n"
                                "そのまま標準出力に書きます。\n"
                                "数字だけの名前のフォルダは ./12 のように書きます。")
               : QStringLiteral("List the kept versions of the entry titled TITLE, newest first (1 is the newest); "
                                "with a number N after TITLE, write version N's bytes to standard output as they "
                                "are. A folder named with digits only is given as ./12."));
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(defaultFolder);
        parser.addOption(history);
        // The argument keeps its Latin name in Japanese too: Qt lines the
        // descriptions up by characters, and wide ones would push them out.
        parser.addPositionalArgument(QStringLiteral("DIR"),
                                     ja ? QStringLiteral("日記フォルダ（省略すると今いるフォルダ）。")
                                        : QStringLiteral("The journal folder (default: the current folder)."),
                                     QStringLiteral("[DIR]"));
    }
};

// The defaults are the outcome of an empty command line: run, with no folder named. After a
// mistake, values read before it stay filled in, so request must be looked at first.
struct Parsed
{
    CommandLine::Request request = CommandLine::Request::Run;
    QString mistake;
    QString folder;
    bool defaultFolder = false;
    QString historyTitle;
    QByteArray historyTitleBytes;
    int historyVersion = 0;
};

// ASCII digits only: full-width digits, a sign or the ./ of ./12 make the text a name instead.
// Empty text is no number either, so a lone empty DIR after --history goes on to be refused as a
// folder name.
bool isNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

Parsed parse(Parser &p, const QStringList &arguments, Language language)
{
    const bool ja = language == Language::Japanese;
    Parsed parsed;
    auto mistake = [&](const QString &text) {
        parsed.request = CommandLine::Request::Mistake;
        parsed.mistake = text;
        return parsed;
    };
    // Unlike process(), parse() returns on an error instead of ending the program. An unknown
    // option or a --history without its TITLE fails here, before help is looked at.
    if (!p.parser.parse(arguments))
        return mistake(p.parser.errorText());
    // Asking for help or the version wins over anything else on the line,
    // as it does with most programs.
    if (p.parser.isSet(p.help)) {
        parsed.request = CommandLine::Request::Help;
        return parsed;
    }
    if (p.parser.isSet(p.version)) {
        parsed.request = CommandLine::Request::Version;
        return parsed;
    }
    QStringList folders = p.parser.positionalArguments();
    if (p.parser.isSet(p.history)) {
        parsed.request = CommandLine::Request::History;
        const QStringList titles = p.parser.values(p.history);
        if (titles.size() > 1) {
            return mistake((ja ? QStringLiteral("--history の題名は 1 つしか指定できません: %1")
                               : QStringLiteral("Only one title can be given to --history: %1"))
                               .arg(titles.join(u' ')));
        }
        parsed.historyTitle = titles.first();
        if (parsed.historyTitle.isEmpty())
            return mistake(ja ? QStringLiteral("題名が空です") : QStringLiteral("The title is empty"));
        // The history is searched by these bytes, so a title that code page 932 cannot hold could
        // match nothing. Refusing it here makes it a mistake on the command line, found before any
        // history is opened.
        const std::optional<QByteArray> bytes = Cp932::encode(parsed.historyTitle);
        if (!bytes) {
            return mistake((ja ? QStringLiteral("題名 %1 には日記の題名に使えない文字（%2）があります")
                               : QStringLiteral("The title %1 holds characters no entry title can hold (%2)"))
                               .arg(parsed.historyTitle, Cp932::unencodable(parsed.historyTitle)));
        }
        parsed.historyTitleBytes = *bytes;
        // N, then the folder: a lone argument of digits only is the
        // version's number, as the help says.
        if (!folders.isEmpty() && (folders.size() > 1 || isNumber(folders.first()))) {
            // With "--history T 3 diary" the 3 is taken off and diary is left as the folder.
            // "--history T diary" does not get here: diary stays the folder and the version stays
            // 0, the list. "--history T diary 3" takes diary as the number and is refused below.
            const QString number = folders.takeFirst();
            bool ok = false;
            const qlonglong n = number.toLongLong(&ok);
            // toLongLong() alone would accept "+5", hence the check for digits. Digits too many
            // for a qlonglong leave ok false and are no mistake: 99999999999999999999 becomes the
            // largest int below, while 0 is refused.
            if (!isNumber(number) || (ok && n < 1)) {
                return mistake((ja ? QStringLiteral("版の番号は 1 以上の数で指定します: %1")
                                   : QStringLiteral("A version is numbered from 1: %1"))
                                   .arg(number));
            }
            // Far beyond any history: out of range, as any number past the
            // oldest version is.
            parsed.historyVersion =
                ok && n <= std::numeric_limits<int>::max() ? int(n) : std::numeric_limits<int>::max();
        }
    }
    // A version number has already been taken off, so whatever is left is a folder, with or
    // without --history.
    if (folders.size() > 1) {
        return mistake((ja ? QStringLiteral("フォルダは 1 つしか指定できません: %1")
                           : QStringLiteral("Only one folder can be given: %1"))
                           .arg(folders.join(u' ')));
    }
    parsed.defaultFolder = p.parser.isSet(p.defaultFolder);
    if (!folders.isEmpty()) {
        if (parsed.defaultFolder) {
            return mistake(ja ? QStringLiteral("フォルダと --default-folder は一緒に指定できません")
                              : QStringLiteral("A folder and --default-folder cannot be given together"));
        }
        parsed.folder = folders.first();
        // An empty name would otherwise mean "stay where you are".
        if (parsed.folder.isEmpty())
            return mistake(ja ? QStringLiteral("フォルダの名前が空です") : QStringLiteral("The folder name is empty"));
    }
    return parsed;
}

} // namespace

CommandLine::CommandLine(QStringList arguments, Language language)
    : m_arguments(std::move(arguments))
    , m_language(language)
{
    // The parse reads m_arguments because the parameter has been moved from by now.
    Parser p(language);
    const Parsed parsed = parse(p, m_arguments, language);
    m_request = parsed.request;
    m_folder = parsed.folder;
    m_defaultFolder = parsed.defaultFolder;
    m_historyTitle = parsed.historyTitle;
    m_historyTitleBytes = parsed.historyTitleBytes;
    m_historyVersion = parsed.historyVersion;
}

QString CommandLine::answer() const
{
    const bool ja = m_language == Language::Japanese;
    Parser p(m_language);
    // The same arguments give the same request as in the constructor; this second pass is there
    // for the mistake's wording and for a parser to take the help text from.
    const Parsed parsed = parse(p, m_arguments, m_language);
    const QString program =
        m_arguments.isEmpty() ? QStringLiteral("quillory") : QFileInfo(m_arguments.first()).fileName();
    switch (parsed.request) {
    case Request::Run:
    case Request::History:
        return {};
    case Request::Help: {
        QString text = p.parser.helpText();
        // Qt names the program in its usage line as it was started (or not
        // at all without an application object); the bare name reads better.
        const QString named =
            QCoreApplication::instance() ? QCoreApplication::arguments().value(0) : QStringLiteral("<executable_name>");
        // Searching for an empty name would match at 0 and put the program's name before the whole
        // text, so that case counts as not found. Only the first match is replaced, the one in the
        // usage line; without a match the text stays as Qt made it.
        if (const qsizetype at = named.isEmpty() ? -1 : text.indexOf(named); at >= 0)
            text.replace(at, named.size(), program);
        return text;
    }
    case Request::Version:
        // The literals are joined at compile time, so QUILLORY_VERSION must be defined as a quoted
        // string.
        return QStringLiteral("Quillory " QUILLORY_VERSION "\n");
    case Request::Mistake:
        // Both values go into one arg() call, so a %1 or %2 the person typed, repeated in the
        // mistake, is not taken for a placeholder.
        return QStringLiteral("%1: %2\n").arg(program, parsed.mistake)
               + (ja ? QStringLiteral("使い方は「%1 --help」で表示できます。\n")
                     : QStringLiteral("Try “%1 --help” for more information.\n"))
                     .arg(program);
    }
    return {};
}

int CommandLine::exitCode() const
{
    // 2 keeps a wrongly written command apart from the 1 that a history request returns when it
    // fails.
    return m_request == Request::Mistake ? 2 : 0;
}

QStringList CommandLine::arguments(int argc, char **argv)
{
    QStringList list;
    list.reserve(argc);
    // argv[0] stays in the list: Qt's parser skips the first entry as the program's name, and
    // answer() takes the name it prints from there.
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

Language CommandLine::systemLanguage()
{
    // The list is in order of preference and only its first entry counts: ja-JP before en gives
    // Japanese, en before ja-JP gives English, and so does an empty list.
    const QStringList languages = QLocale::system().uiLanguages();
    if (!languages.isEmpty() && QLocale(languages.first()).language() == QLocale::Japanese)
        return Language::Japanese;
    return Language::English;
}

} // namespace Quillory
