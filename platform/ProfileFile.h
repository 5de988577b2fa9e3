#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace Quillory {

// The bytes of an INI file, read and edited the way the Windows profile
// functions do it, so that a settings file written on Windows (or by hand)
// reads the same here and comes back with every line we did not touch.
//
// Reading:
//   - lines end at CR LF, a lone CR or a lone LF;
//   - `[name]` opens a section: blanks (space, tab) before `[` and just
//     inside the brackets do not count, the name ends at the first `]` and
//     the rest of the line is ignored; a `[` line without `]` is no header;
//   - `key=value`: the key ends at the first `=`; blanks around the key and
//     around the value do not count; then one outer pair of matching quotes
//     (`"` or `'`) is removed from the value; a line without `=` is no key;
//   - a line whose first non-blank character is `;` is a comment;
//   - lines before the first section belong to no section;
//   - names compare without case for ASCII letters (two-byte characters of
//     code page 932 compare as they are); values come back as stored;
//   - the first section of a name is the only one searched, the first key
//     of a name in it wins; `key=` is a key whose value is empty;
//   - a value comes back as at most its first MaxValueLength bytes;
//   - NUL and other control bytes are ordinary bytes.
//
// Editing keeps every line it does not change byte for byte, with one
// exception: a lone CR that would come to stand right before an LF (the two
// would read as one break and swallow an empty line) becomes CR LF. Lines
// it adds end like the file's first line does (CR LF when the file has no
// line break yet). A value is written exactly as given: blanks or quotes at its
// ends, or a line break inside it, are the caller's business.
class ProfileFile final
{
public:
    static constexpr qsizetype MaxValueLength = 2047;

    ProfileFile() = default;
    explicit ProfileFile(QByteArray bytes);

    const QByteArray &bytes() const { return m_bytes; }

    // The key names of the section, as spelled in the file, in file order
    // (a name written twice is listed twice). Empty when the section has no
    // key or does not exist.
    QList<QByteArray> keys(QByteArrayView section) const;

    // True when the section holds at least one key: a header alone, or one
    // with only comments and blank lines under it, does not count.
    bool hasKeys(QByteArrayView section) const;

    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;

    // An existing key gets the new value in place: the line keeps everything
    // up to and including its `=`, and its line end. A new key goes after the
    // section's last key line (or, when the key named `after` is in the
    // section, right after that one). A new section goes at the end of the
    // file, with no blank line before it.
    void setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value, QByteArrayView after = {});

    // Removes every line of the key in the section, so that no later line of
    // the same name comes to light. Returns whether any line was removed.
    bool removeKey(QByteArrayView section, QByteArrayView key);

    // Section and key names: equal but for the case of ASCII letters.
    static bool sameName(QByteArrayView a, QByteArrayView b);

private:
    QByteArrayView lineBreak() const;

    QByteArray m_bytes;
};

} // namespace Quillory
