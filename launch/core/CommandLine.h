#pragma once

#include "launch/core/Language.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

namespace Quillory {

// quillory [--default-folder] [DIR], --help and --version, and
// quillory --history TITLE [N] [DIR] for an entry's kept versions.
//
// Parsing needs no application object, so the program knows what is asked
// before it connects to a display: help, the version and mistakes are
// answered on a machine without one. The answer's texts are made later, in
// an application object that holds Qt's translations, because Qt writes
// some of their words ("Usage:", "Options:", its parse errors).
class CommandLine final
{
    Q_GADGET

public:
    enum class Request {
        Run,
        Help,
        Version,
        History, // list the entry's kept versions, or write one out
        Mistake,
    };
    Q_ENUM(Request)

    CommandLine(QStringList arguments, Language language);

    Request request() const { return m_request; }

    // The folder named on the command line; empty when none was.
    const QString &folder() const { return m_folder; }
    // --default-folder: the person's own journal folder (WorkFolder).
    bool defaultFolder() const { return m_defaultFolder; }

    // --history: the entry's title as given, and in code page 932 as the
    // history keeps it.
    const QString &historyTitle() const { return m_historyTitle; }
    const QByteArray &historyTitleBytes() const { return m_historyTitleBytes; }
    // The version asked for (1 = the newest); 0 asks for the list.
    int historyVersion() const { return m_historyVersion; }

    // The help or the version (for standard output) or what was wrong (for
    // standard error), ending in a line break. Empty for Run.
    QString answer() const;
    // 0 for Run, Help, Version and History, 2 for a mistake.
    int exitCode() const;

    // argv as text.
    static QStringList arguments(int argc, char **argv);
    // Japanese when the locale of messages (LC_ALL, LC_MESSAGES, LANG,
    // LANGUAGE) is Japanese.
    static Language systemLanguage();

private:
    QStringList m_arguments;
    Language m_language;
    Request m_request = Request::Run;
    QString m_folder;
    bool m_defaultFolder = false;
    QString m_historyTitle;
    QByteArray m_historyTitleBytes;
    int m_historyVersion = 0;
};

} // namespace Quillory
