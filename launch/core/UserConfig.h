#pragma once

#include <QString>

#include <optional>

namespace Quillory {

// The person's own settings, kept apart from every journal folder in a
// small file they write by hand:
//
//     $XDG_CONFIG_HOME/quillory/quillory.conf   (~/.config/quillory/…)
//
//     [Journal]
//     Folder=~/Documents/日記
//
// It is read with the same rules as the journal's settings file (ProfileFile),
// in UTF-8, as every file name on the system is.
namespace UserConfig {

QString path();

// The journal folder the person chose ("Journal"/"Folder"), as an
// absolute path: "~" and "~/…" start at the home folder, and so does a
// relative path. Nothing when the file, the key or its value is missing.
std::optional<QString> journalFolder();

// The journal folder of someone who chose none: ~/Quillory.
QString standardJournalFolder();

} // namespace UserConfig

} // namespace Quillory
