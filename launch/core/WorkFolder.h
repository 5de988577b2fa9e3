#pragma once

#include "launch/core/Language.h"

#include <QObject>
#include <QString>

namespace Quillory {

// The journal folder is the program's working directory: every file name
// it uses is relative to it. The folder is entered before anything reads a
// file, and a folder that cannot be entered ends the program before it has
// written anything anywhere.
namespace WorkFolder {
Q_NAMESPACE

enum class Problem {
    None,
    Missing,
    NotAFolder,
    CannotEnter,
    CannotCreate,
};
Q_ENUM_NS(Problem)

struct Outcome
{
    Problem problem = Problem::None;
    QString path;
    // The folder came from UserConfig's file, which the message names so
    // the person knows where to change it.
    bool configured = false;
};

// A folder named on the command line, relative to the working
// directory. Nothing is created: a mistyped name must not leave a new
// folder behind.
Outcome enter(const QString &path);

// The person's own journal folder: the one chosen in UserConfig, which
// must exist, or else the standard ~/Quillory, which is made when it
// is missing (that one folder only).
Outcome enterDefault();

// What went wrong, in the given language, without a closing full stop
// (the error box adds one).
QString message(const Outcome &outcome, Language language);

} // namespace WorkFolder

} // namespace Quillory
