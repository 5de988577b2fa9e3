#include "launch/Launcher.h"

#include "launch/Application.h"
#include "launch/StartUp.h"
#include "launch/core/CommandLine.h"
#include "launch/core/HistoryCommand.h"
#include "launch/core/QtJapanese.h"
#include "launch/core/UserConfig.h"
#include "launch/core/WorkFolder.h"
#include "platform/ErrorBox.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <optional>

namespace Quillory {

namespace {

void write(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

int answer(int &argc, char **argv, const CommandLine &line, Language language)
{
    // No display is needed to print help, so no window system is asked for.
    QCoreApplication app(argc, argv);
    std::optional<QtJapanese> qtJapanese;
    if (language == Language::Japanese)
        qtJapanese.emplace();
    write(line.request() == CommandLine::Request::Mistake ? stderr : stdout, line.answer());
    return line.exitCode();
}

// --history: no display, no lock, no word with a running program.
int history(int &argc, char **argv, const CommandLine &line, Language language)
{
    WorkFolder::Outcome folder;
    if (line.defaultFolder()) {
        // The person's folder as the desktop menu opens it, but never made
        // here: a folder that is not there has no history either.
        folder = WorkFolder::enter(UserConfig::journalFolder().value_or(UserConfig::standardJournalFolder()));
        folder.configured = UserConfig::journalFolder().has_value();
    } else if (!line.folder().isEmpty()) {
        folder = WorkFolder::enter(line.folder());
    }
    const QChar stop = language == Language::Japanese ? u'。' : u'.';
    if (folder.problem != WorkFolder::Problem::None) {
        write(stderr, QStringLiteral("quillory: %1%2\n").arg(WorkFolder::message(folder, language), stop));
        return 2;
    }
    QCoreApplication app(argc, argv);
    const HistoryCommand::Result result = HistoryCommand::run(
        QDir::currentPath(), line.historyTitle(), line.historyTitleBytes(), line.historyVersion(), language);
    if (result.exitCode != 0) {
        write(stderr, QStringLiteral("quillory: %1%2\n").arg(result.message, stop));
        return result.exitCode;
    }
    // A version goes out byte for byte, whatever it holds.
    if (std::fwrite(result.output.constData(), 1, size_t(result.output.size()), stdout) != size_t(result.output.size())
        || std::fflush(stdout) != 0) {
        return 1;
    }
    return 0;
}

} // namespace

int Launcher::run(int &argc, char **argv)
{
    const Language language = CommandLine::systemLanguage();
    const CommandLine line(CommandLine::arguments(argc, argv), language);
    if (line.request() == CommandLine::Request::History)
        return history(argc, argv, line, language);
    if (line.request() != CommandLine::Request::Run)
        return answer(argc, argv, line, language);

    WorkFolder::Outcome folder;
    if (line.defaultFolder())
        folder = WorkFolder::enterDefault();
    else if (!line.folder().isEmpty())
        folder = WorkFolder::enter(line.folder());

    if (folder.problem != WorkFolder::Problem::None) {
        const QChar stop = language == Language::Japanese ? u'。' : u'.';
        write(stderr, QStringLiteral("quillory: %1%2\n").arg(WorkFolder::message(folder, language), stop));
        if (line.defaultFolder()) {
            // Started from the desktop menu, there is no terminal to read
            // the message on.
            Application app(argc, argv);
            ErrorBox::show(WorkFolder::message(folder, Language::Japanese));
        }
        return 2;
    }

    Application app(argc, argv);
    // Entered above, or where the program was started: the one place the
    // journal folder is read from the working directory.
    return StartUp::run(QDir::currentPath());
}

} // namespace Quillory
