#pragma once

#include "archive/Archiver.h"

#include <QString>

#include <optional>

class QWidget;

namespace Quillory {

// The archiver as the back-up command meets it. It runs on a thread of its
// own while this one waits, modal: the window stays painted and, once the
// backup takes longer than a moment, a progress window shows how many
// members are done of all (and, while the folders are scanned, how many
// files were found) and lets the user stop it. A failure is shown with
// the file and the reason; success shows what the backup left out (links,
// special files, dot-folders, unreadable folders), if anything, and says
// when a symbolic link stood at the archive's name and gave way to it.
// A journal folder that is the home folder or "/" is named first, with
// what the backup would walk, and the person goes on or stops.
namespace ArchiverSession {

// Nothing when it failed (the failure has been shown); cancelled when the
// person stopped it, at the question on a wide folder included. `watch` hears
// every report on the archiver's thread; returning false stops the
// backup as the stop button does.
std::optional<Archiver::Result> run(QWidget *parent, const QString &journal, const QString &commandLine,
                                    const Archiver::ProgressCallback &watch = {});

// What a finished backup did, in a line for the person: how many members
// the archive holds, how many of them were packed now and how many taken
// over unchanged; or that nothing had changed. archive: its name.
QString summary(const Archiver::Result &result, const QString &archive);

// The caption of the archiver's own windows.
inline QString caption()
{
    return QStringLiteral("Quillory バックアップ");
}

// How long a backup runs before its progress window shows.
inline constexpr int ShowAfterMs = 300;

} // namespace ArchiverSession

} // namespace Quillory
