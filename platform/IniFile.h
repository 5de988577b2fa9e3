#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace Quillory {

class ProfileFile;

// The settings file as the journal uses it: no copy is kept in memory.
// Every read reads the file afresh and every write reads it, changes the
// one key and replaces the file in a single step, so that two objects on
// the same file never undo each other's writes and a crash or a full disk
// leaves the old file whole. Each write is on disk when it returns, so
// there is nothing left to flush. Reading and editing rules: ProfileFile.
//
// A file that is missing, or that exists but cannot be read, has no
// sections for the readers. A write to a missing file creates it; a write
// that cannot be carried out (missing folder, read-only file, a folder or
// an unreadable file at the path, full disk) raises AppError
// "<path> に書き込めません" and leaves the file as it was. A file that
// exists but cannot be read is never replaced: its keys would be lost.
// A symbolic link at the path is read through, but the first write
// replaces it by a file that holds only the key written (what it points
// to is neither copied nor written); the person is told through
// ErrorBox::note.
class IniFile final
{
public:
    // Bigger files are taken for unreadable rather than loaded into memory:
    // a settings file is a few kilobytes.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    // path is made absolute against the current directory right away.
    explicit IniFile(const QString &path);

    // Quillory.ini in the current directory, as it is at the moment.
    static QString settingsPath();

    const QString &path() const { return m_path; }

    // True when the section holds at least one key.
    bool sectionExists(QByteArrayView section) const;
    bool valueExists(QByteArrayView section, QByteArrayView key) const;

    // The value as the profile rules give it (at most 2047 bytes), or
    // fallback when the key is missing.
    QByteArray readString(QByteArrayView section, QByteArrayView key, QByteArrayView fallback = {}) const;
    // IntText::readSetting of the value; a missing key gives fallback.
    qint32 readInteger(QByteArrayView section, QByteArrayView key, qint32 fallback) const;
    // readInteger() with fallback 0 or 1; any number but 0 is true, and a
    // text that is no number ("true") gives fallback.
    bool readBool(QByteArrayView section, QByteArrayView key, bool fallback) const;
    // The short date form (DateText::parseShortDate); an empty value or one
    // that is no date gives fallback.
    QDate readDate(QByteArrayView section, QByteArrayView key, QDate fallback) const;

    // The value exactly as given: blanks or quotes at its ends are lost on
    // the next read and a line break in it ends it there. Text that must
    // come back as it was goes through writeText().
    void writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    void writeInteger(QByteArrayView section, QByteArrayView key, qint32 value);
    void writeBool(QByteArrayView section, QByteArrayView key, bool value);
    void writeDate(QByteArrayView section, QByteArrayView key, QDate value);

    // Any text, read back exactly as written (up to its first 2047 bytes),
    // while the file keeps one well-formed key=value line per line of text.
    // Stored form, for a key KEY:
    //   KEY=<first line>
    //   KEY.2=<second line>      (the line break before it was CR LF)
    //   KEY.3.lf=<third line>    (a lone LF; KEY.n.cr for a lone CR)
    // and so on, the continuation lines kept together after KEY. A line
    // that the profile rules would change when read back (blanks at its
    // ends, or a matching pair of quotes around it) is stored inside one
    // extra pair of double quotes, which those rules strip again; every
    // other line is stored as it is. So a one-line value written plainly by
    // any other program, or by hand, reads back through readText() just as
    // it does through readString(). Writing removes continuation keys left
    // from a longer earlier text.
    void writeText(QByteArrayView section, QByteArrayView key, QByteArrayView text);
    // The text written by writeText(), at most its first 2047 bytes; the
    // empty text when the key is missing.
    QByteArray readText(QByteArrayView section, QByteArrayView key) const;
    // Removes a text written by writeText(), its continuation lines with
    // it; a missing key leaves the file as it is (not even rewritten).
    void removeText(QByteArrayView section, QByteArrayView key);

private:
    // The file's contents: empty when it does not exist, nothing when it
    // exists but cannot be read whole.
    std::optional<ProfileFile> load() const;
    void edit(const std::function<void(ProfileFile &)> &change);
    [[noreturn]] void failWrite() const;

    QString m_path;
};

} // namespace Quillory
