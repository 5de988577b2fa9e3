#pragma once

#include "archive/Archiver.h"

#include <optional>

class QWidget;

namespace Quillory {

// The archiver as the back-up command meets it. It runs on a thread of its
// own while this one waits, modal: the window stays painted and, once the
// backup takes longer than a moment, a progress window shows how many
// members are done of all (and, while the folders are scanned, how many
// files were found) and lets the user stop it. A failure is shown with
// the file and the reason; success shows nothing, unless a symbolic link
// stood at the archive's name and gave way to the archive.
namespace ArchiverSession {

// Nothing when it failed (the failure has been shown). `watch` hears
// every report on the archiver's thread; returning false stops the
// backup as the stop button does.
std::optional<Archiver::Result> run(QWidget *parent, const QString &journal, const QString &commandLine,
                                    const Archiver::ProgressCallback &watch = {});

// The caption of the archiver's own windows.
inline QString caption()
{
    return QStringLiteral("Quillory バックアップ");
}

// How long a backup runs before its progress window shows.
inline constexpr int ShowAfterMs = 300;

} // namespace ArchiverSession

} // namespace Quillory
