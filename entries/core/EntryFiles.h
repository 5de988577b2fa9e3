#pragma once

#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace Quillory {

// Where an entry's text lies: T.TXT in the journal folder, or the same name
// in the user's folders M月 and Y年/M月. Paths are relative to the working
// directory.
namespace EntryFiles {

// Files beyond this size are shown read-only, never written and not
// searched: the editor could not hold them whole.
inline constexpr qint64 MaxEditableBytes = qint64(256) * 1024 * 1024;

// T.TXT: the place of an entry whose title is no date, and the place a
// save falls back to.
QString plainPath(QByteArrayView title);

// The order in which an entry is looked for: T.TXT, then (for a title
// that is a date, month != 0) M月/T.TXT and Y年/M月/T.TXT. Empty for a
// title that names no file.
QStringList candidates(QByteArrayView title, int year, int month);

// The order in which a modified entry is written. Text that was loaded
// from a file goes back to that file, so that the next opening, which
// looks in load order, finds what was saved. Only an entry that loaded
// nothing prefers the folders: Y年/M月/T.TXT, M月/T.TXT, then fileName.
QStringList saveOrder(int year, int month, QByteArrayView title, const QString &fileName, bool loaded);

struct ReadResult
{
    enum Status {
        Ok,
        CannotOpen, // no regular file there: the entry is not in this place
        TooLarge,
        Unreadable, // a file is there but could not be read whole
    };
    Status status = CannotOpen;
    QByteArray bytes;
    qint64 modifiedNs = 0;
};

// The places of candidates() once more, with the file's name (and the
// folders' names) in code page 932 bytes, as the original system wrote
// them and as a copy that did not convert names keeps them. Empty when
// those bytes are the same as the program's own names.
QList<QByteArray> byteNamedCandidates(QByteArrayView title, int year, int month);

// Reads a whole entry file. Files larger than maxBytes are not read:
// the editor could not hold them, and a save would then cut them off.
// A special file (a pipe, a device) is never opened: reading it could
// wait forever.
ReadResult read(const QString &path, qint64 maxBytes);
// The same for a path in the system's bytes; a link is not followed.
ReadResult read(const QByteArray &path, qint64 maxBytes);

// The first line of a file by the rules of a string list (up to the
// first CR, LF or NUL), reading no further than that line. opened is
// false when the file cannot be opened; line is empty when the file
// holds no line at all.
struct FirstLine
{
    bool opened = false;
    std::optional<QByteArray> line;
};
FirstLine firstLine(const QString &path);

// Replaces the file in one step; false when it cannot be created.
bool write(const QString &path, QByteArrayView bytes);
// The same, when stillWanted() says, just before the replace, that the
// file there is still the one to replace (see AtomicFile::writeIf).
// *replacedLink, when given, says whether a symbolic link at the path gave
// way to the file.
AtomicFile::Outcome writeIf(const QString &path, QByteArrayView bytes, const std::function<bool()> &stillWanted,
                            bool *replacedLink = nullptr);

// Whether a file's name is one that a sync tool gives the other version
// of a file it could not reconcile, in the tool's whole shape at the end
// of the name (Syncthing's ".sync-conflict-YYYYMMDD-HHMMSS-…", Dropbox's
// and Nextcloud's "(… conflicted copy YYYY-MM-DD…)", Dropbox's Japanese
// "(… 競合コピー …)", ownCloud's "_conflict-YYYYMMDD-HHMMSS", Seafile's
// "(SFConflict …)"), or one of the copies this program keeps beside an
// entry (sideCopyPath). Such a file is never an entry: no window opens
// it as one and no save replaces it. A title that only holds such a
// word (競合分析) is an entry like any other.
bool isConflictCopy(const QString &path);

// Where in a file's name the mark of such a copy begins (the blank before
// a parenthesis included), or -1 when the name is no such copy's: what
// comes before it names the entry the copy is a version of.
qsizetype conflictMark(const QString &fileName);

// "11月" -> 11, "2000年" -> 2000: the number a folder's name gives with
// its marker (no leading zeros, at most max), as the program names the
// month and year folders; 0 for any other name.
int folderNumber(const QString &name, const QString &marker, int max);

// A free name beside an entry file for another version of it, kept so
// that nothing is lost when two versions meet: the entry's name, then
// what the version is and when, "2000年11月20日 (ディスク上の版
// 2026-12-15 10.30.00).TXT". It ends in .TXT so that the backup takes
// it, and is never the name of an entry, so no window opens it as one.
QString sideCopyPath(const QString &entryPath, const QString &what, const QDateTime &when);

// When a name is one sideCopyPath() gives, the time it names (invalid when
// that is no time); nothing for any other name, a sync tool's included.
std::optional<QDateTime> sideCopyTime(const QString &fileName);

// Keeps a version of the entry found on disk beside it ("ディスク上の
// 版", see sideCopyPath) when it meets another that is kept too, and
// returns the copy's path. The bytes go as they are: whatever another
// program wrote, in its encoding, survives as it was. AppError "ファイル …
// を作成できません" when the copy cannot be written.
QString keepDiskVersion(const QString &entryPath, QByteArrayView bytes, const QDateTime &when);

} // namespace EntryFiles

} // namespace Quillory
