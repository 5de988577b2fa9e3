#pragma once

#include "platform/FileFingerprint.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace Quillory {

// One entry's text on disk: where it was read from when its window was
// created, and where a modified text goes back to (EntryFiles gives the
// places and their orders). It remembers what the file held when it was
// last read or written, so that a version another program wrote meanwhile
// is noticed instead of replaced.
class EntryStore final
{
    Q_GADGET

public:
    enum class Loaded {
        Nothing, // no place could be read: a new entry
        Text, // the text of the first place that could be read
        TooLarge, // a place holds more than the editor can keep whole
        Unreadable, // a place holds a file that could not be read whole
        ConflictCopy, // the title names a sync tool's conflict file, never an entry
    };
    Q_ENUM(Loaded)

    explicit EntryStore(QByteArray title = {});

    // Looks in load order. The entry's date and file name are known
    // afterwards; bytes receives the text when there is one. A file that
    // is there but cannot be read ends the search: it is the entry, and a
    // later place must not stand in for it.
    Loaded load(qint64 maxBytes, QByteArray *bytes);

    // What the entry's place holds now, against what was last read from
    // it or written to it. Only the content counts: a file rewritten with
    // the same bytes, or given another time, is the Same.
    struct Disk
    {
        enum Kind {
            Same,
            Changed, // other bytes, or a file where there was none (bytes hold them)
            Gone, // the file read or written is no longer there
            Unreadable, // a file is there but cannot be read whole
        };
        Kind kind = Same;
        QString path;
        QByteArray bytes;
        std::optional<FileFingerprint> print;
    };
    // For an entry that had no file, every place of the load order is
    // looked at: a file that another program made there is Changed.
    Disk look(qint64 maxBytes) const;
    // Takes what look() found as the version the store knows: the window
    // has shown it or kept it elsewhere. A file that is Gone is written
    // again, in the same place, at the next save.
    void adopt(const Disk &disk);

    enum class Saved {
        Written,
        DiskChanged, // the file changed since it was last read or written: nothing was written
    };
    Q_ENUM(Saved)
    // Writes the editor's text to the first place of the save order that
    // takes it, unless the file there is no longer the one last read or
    // written (checked once more just before the replace). AppError
    // "ファイル … を作成できません" when no place takes it, when the title
    // names no file or a conflict copy, or when the text holds a character
    // that code page 932 cannot hold. written, when given, receives the
    // bytes the file holds now once they are written; replacedLink, whether
    // a symbolic link stood at the place and gave way to the file (what it
    // pointed to is left as it was).
    Saved save(QStringView editorText, QByteArray *written = nullptr, bool *replacedLink = nullptr);

    // Whether the title can name a file at all (see EntryTitle::namesFile).
    bool namesFile() const;

    const QByteArray &title() const { return m_title; }
    // 0 when the title is no date.
    int year() const { return m_year; }
    int month() const { return m_month; }
    // The place the text was read from or last written to, or the one a
    // new entry is named after; empty before load() and for an empty title.
    const QString &fileName() const { return m_fileName; }
    // Whether fileName() is where the entry's file is (or was, until it
    // went): a save goes back there.
    bool hasFile() const { return m_loaded; }
    // The places to watch for another program's changes: fileName() once
    // the entry has a file, every place of the load order before that.
    QStringList watchedPaths() const;
    // The file as it was read, or as the last save wrote it; nothing when
    // no file held the entry.
    const std::optional<FileFingerprint> &base() const { return m_base; }

private:
    // Whether the file at path is still what the store knows of it.
    bool unchangedAt(const QString &path) const;

    QByteArray m_title;
    QString m_fileName;
    int m_year = 0;
    int m_month = 0;
    bool m_loaded = false;
    std::optional<FileFingerprint> m_base;
};

} // namespace Quillory
