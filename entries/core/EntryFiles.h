#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// Where an entry's text lies: T.TXT in the journal folder, or the same name
// in the user's folders M月 and Y年/M月. Paths are relative to the working
// directory.
class EntryFiles final
{
public:
    EntryFiles() = delete;

    // T.TXT: the place of an entry whose title is no date, and the place a
    // save falls back to.
    static QString plainPath(QByteArrayView title);

    // The order in which an entry is looked for: T.TXT, then (for a title
    // that is a date, month != 0) M月/T.TXT and Y年/M月/T.TXT. Empty for a
    // title that names no file.
    static QStringList candidates(QByteArrayView title, int year, int month);

    // The order in which a modified entry is written. Text that was loaded
    // from a file goes back to that file, so that the next opening, which
    // looks in load order, finds what was saved. Only an entry that loaded
    // nothing prefers the folders: Y年/M月/T.TXT, M月/T.TXT, then fileName.
    static QStringList saveOrder(int year, int month, QByteArrayView title, const QString &fileName,
                                 bool loaded);

    struct ReadResult
    {
        enum Status { Ok, CannotOpen, TooLarge };
        Status status = CannotOpen;
        QByteArray bytes;
    };

    // Reads a whole entry file. Files larger than maxBytes are not read:
    // the editor could not hold them, and a save would then cut them off.
    static ReadResult read(const QString &path, qint64 maxBytes);

    // The first line of a file by the rules of a string list (up to the
    // first CR, LF or NUL), reading no further than that line. opened is
    // false when the file cannot be opened; line is empty when the file
    // holds no line at all.
    struct FirstLine
    {
        bool opened = false;
        std::optional<QByteArray> line;
    };
    static FirstLine firstLine(const QString &path);

    // Replaces the file in one step; false when it cannot be created.
    static bool write(const QString &path, QByteArrayView bytes);
};
