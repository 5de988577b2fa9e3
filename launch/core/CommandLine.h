#pragma once

#include "launch/core/Language.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace Quillory {

// quillory [--default-folder] [DIR], --help and --version.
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
        Mistake,
    };
    Q_ENUM(Request)

    CommandLine(QStringList arguments, Language language);

    Request request() const { return m_request; }

    // The folder named on the command line; empty when none was.
    const QString &folder() const { return m_folder; }
    // --default-folder: the person's own journal folder (WorkFolder).
    bool defaultFolder() const { return m_defaultFolder; }

    // The help or the version (for standard output) or what was wrong (for
    // standard error), ending in a line break. Empty for Run.
    QString answer() const;
    // 0 for Run, Help and Version, 2 for a mistake.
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
};

} // namespace Quillory
