#pragma once

#include "launch/core/Language.h"

#include <QByteArray>
#include <QString>

namespace Quillory {

// quillory --history TITLE [N]: an entry's kept versions read from the
// journal's history, without a display and without the journal's lock, so
// that a running program on the same folder goes on undisturbed. The
// history is only read: a reader never holds up the program's writer.
namespace HistoryCommand {

struct Result
{
    int exitCode = 0;
    // For standard output: the list as text in the terminal's encoding, or
    // a version's bytes exactly as they were.
    QByteArray output;
    // For standard error, without the program's name or a closing stop.
    QString message;
};

// journal: the journal folder. title: as the person gave it, for the
// messages; titleBytes: in code page 932. version: 1 = the newest; 0 asks
// for the list. Exit code 0, or 1 when there is no history, no version of
// the entry, no version N or the history cannot be read.
Result run(const QString &journal, const QString &title, const QByteArray &titleBytes, int version, Language language);

} // namespace HistoryCommand

} // namespace Quillory
