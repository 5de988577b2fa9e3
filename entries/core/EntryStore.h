#pragma once

#include "FileFingerprint.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// One entry's text on disk: where it was read from when its window was
// created, and where a modified text goes back to (EntryFiles gives the
// places and their orders).
class EntryStore final
{
public:
    enum class Loaded {
        Nothing,  // no place could be read: a new entry
        Text,     // the text of the first place that could be read
        TooLarge, // a place holds more than the editor can keep whole
        Unreadable, // a place holds a file that could not be read whole
    };

    explicit EntryStore(QByteArray title = {});

    // Looks in load order. The entry's date and file name are known
    // afterwards; bytes receives the text when there is one. A file that
    // is there but cannot be read ends the search: it is the entry, and a
    // later place must not stand in for it.
    Loaded load(qint64 maxBytes, QByteArray *bytes);

    // Writes the editor's text to the first place of the save order that
    // takes it. AppError "ファイル … を作成できません" when none does, when
    // the title names no file, or when the text holds a character that code
    // page 932 cannot hold.
    void save(QStringView editorText);

    // Whether the title can name a file at all (see EntryTitle::namesFile).
    bool namesFile() const;

    const QByteArray &title() const { return m_title; }
    // 0 when the title is no date.
    int year() const { return m_year; }
    int month() const { return m_month; }
    // The place the text was read from, or the one a new entry is named
    // after; empty before load() and for an empty title.
    const QString &fileName() const { return m_fileName; }
    // The file as it was read, or as the last save wrote it; nothing when
    // no file held the entry.
    const std::optional<FileFingerprint> &base() const { return m_base; }

private:
    QByteArray m_title;
    QString m_fileName;
    int m_year = 0;
    int m_month = 0;
    bool m_loaded = false;
    std::optional<FileFingerprint> m_base;
};
