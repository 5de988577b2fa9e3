#pragma once

#include "history/HistoryVersion.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace Quillory {

// Puts a deleted entry's last version back where its file was. The path a
// version names comes from the history's own database, which lies outside
// the journal and could have been changed by anyone: it is taken only as a
// path below the journal folder, and a file that stands at the place now,
// whatever wrote it, is never replaced.
namespace HistoryRestore {
Q_NAMESPACE

enum class Outcome {
    Restored,
    FileThere, // something stands at the name now (a file, a link, a folder)
    OutsideJournal, // the path is absolute, climbs with "..", or passes a link
    NameNotWritable, // the name is no text the program can write a file under
};
Q_ENUM_NS(Outcome)

// The file a version's path names below the journal folder, when the path
// can name nothing outside it: relative, none of its parts empty, "." or
// "..", no NUL, and a name the program writes files under (UTF-8). Links on
// the way are looked at by restore(), which meets them on the disk.
std::optional<QString> fileFor(const QString &journal, const QByteArray &path);

// Writes bytes to the version's file, making the missing month and year
// folders, unless the outcome says why not. AppError when a folder or the
// file cannot be made.
Outcome restore(const QString &journal, const HistoryVersion &version, const QByteArray &bytes);

// The words that tell the person why a restore was refused (nothing for
// Restored).
QString refusal(Outcome outcome, const HistoryVersion &version);

} // namespace HistoryRestore

} // namespace Quillory
