#include "platform/ProfileFile.h"

#include "platform/Cp932Char.h"

#include <algorithm>

namespace Quillory {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QByteArrayView unquoted(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

struct Line
{
    enum Kind { Other, Header, Key };

    qsizetype begin = 0; // first byte of the line
    qsizetype end = 0; // end of its text, before the line break
    qsizetype next = 0; // first byte after the line break
    Kind kind = Other;
    QByteArrayView name; // section name or key name, trimmed
    qsizetype valueBegin = 0; // just after the `=` of a key line
    QByteArrayView value; // trimmed, quotes still on
};

Line classify(QByteArrayView bytes, Line line)
{
    const QByteArrayView text = bytes.sliced(line.begin, line.end - line.begin);
    qsizetype p = 0;
    while (p < text.size() && isBlank(text[p]))
        ++p;
    if (p == text.size() || text[p] == ';')
        return line;
    if (text[p] == '[') {
        // Stepping by characters: `]` can be the second byte of one.
        for (qsizetype q = p + 1; q < text.size(); q += Cp932Char::widthAt(text, q)) {
            if (text[q] == ']') {
                line.kind = Line::Header;
                line.name = trimmed(text.sliced(p + 1, q - p - 1));
                return line;
            }
        }
    }
    // `=` (0x3D) is never the second byte of a two-byte character.
    const qsizetype eq = text.indexOf('=', p);
    if (eq < 0)
        return line;
    line.kind = Line::Key;
    line.name = trimmed(text.sliced(p, eq - p));
    line.valueBegin = line.begin + eq + 1;
    line.value = trimmed(text.sliced(eq + 1));
    return line;
}

// Calls visit(line) for each line in order until it returns false.
template<typename Visit>
void forEachLine(QByteArrayView bytes, Visit visit)
{
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype begin = 0;
    while (begin < size) {
        qsizetype end = begin;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < size)
            next += (data[next] == '\r' && next + 1 < size && data[next + 1] == '\n') ? 2 : 1;
        Line line;
        line.begin = begin;
        line.end = end;
        line.next = next;
        if (!visit(classify(bytes, line)))
            return;
        begin = next;
    }
}

// The key lines of the first section of a name, in order, until visit()
// returns false. Returns the section's header line, if there is one.
template<typename Visit>
std::optional<Line> forEachKeyLine(QByteArrayView bytes, QByteArrayView section, Visit visit)
{
    std::optional<Line> header;
    forEachLine(bytes, [&](const Line &line) {
        if (line.kind == Line::Header) {
            if (header)
                return false; // the section ends at the next header
            if (ProfileFile::sameName(line.name, section))
                header = line;
            return true;
        }
        if (header && line.kind == Line::Key)
            return bool(visit(line));
        return true;
    });
    return header;
}

} // namespace

ProfileFile::ProfileFile(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
}

bool ProfileFile::sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; };
    for (qsizetype i = 0; i < a.size();) {
        const qsizetype width = Cp932Char::widthAt(a, i);
        if (width == 2) {
            if (a.sliced(i, 2) != b.sliced(i, 2))
                return false;
        } else if (lower(a[i]) != lower(b[i])) {
            return false;
        }
        i += width;
    }
    return true;
}

QList<QByteArray> ProfileFile::keys(QByteArrayView section) const
{
    QList<QByteArray> names;
    forEachKeyLine(m_bytes, section, [&](const Line &line) {
        names.append(line.name.toByteArray());
        return true;
    });
    return names;
}

bool ProfileFile::hasKeys(QByteArrayView section) const
{
    bool found = false;
    forEachKeyLine(m_bytes, section, [&](const Line &) {
        found = true;
        return false;
    });
    return found;
}

std::optional<QByteArray> ProfileFile::value(QByteArrayView section, QByteArrayView key) const
{
    std::optional<QByteArray> result;
    forEachKeyLine(m_bytes, section, [&](const Line &line) {
        if (!sameName(line.name, key))
            return true;
        const QByteArrayView stored = unquoted(line.value);
        result = stored.first(std::min(stored.size(), MaxValueLength)).toByteArray();
        return false;
    });
    return result;
}

QByteArrayView ProfileFile::lineBreak() const
{
    const auto it = std::find_if(m_bytes.cbegin(), m_bytes.cend(), [](char c) { return c == '\r' || c == '\n'; });
    if (it == m_bytes.cend())
        return "\r\n";
    if (*it == '\n')
        return "\n";
    return (it + 1 != m_bytes.cend() && *(it + 1) == '\n') ? QByteArrayView("\r\n") : QByteArrayView("\r");
}

void ProfileFile::setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value, QByteArrayView after)
{
    const QByteArrayView brk = lineBreak();
    std::optional<Line> existing;
    std::optional<Line> anchor;
    std::optional<Line> lastKey;
    const std::optional<Line> header = forEachKeyLine(m_bytes, section, [&](const Line &line) {
        if (!existing && sameName(line.name, key))
            existing = line;
        if (!after.isEmpty() && !anchor && sameName(line.name, after))
            anchor = line;
        lastKey = line;
        return true;
    });

    if (existing) {
        m_bytes.replace(existing->valueBegin, existing->end - existing->valueBegin, value);
        return;
    }

    QByteArray added;
    if (header) {
        const Line &at = anchor ? *anchor : lastKey ? *lastKey : *header;
        if (at.next == at.end) // the file's last line, without a line break
            added.append(brk);
        added.append(key).append('=').append(value).append(brk);
        // A CR that ends the new line and an LF that starts the next would
        // read as one break, and the empty line after would be gone.
        if (added.endsWith('\r') && at.next < m_bytes.size() && m_bytes.at(at.next) == '\n')
            added.append('\n');
        m_bytes.insert(at.next, added);
        return;
    }

    if (!m_bytes.isEmpty() && !m_bytes.endsWith('\n') && !m_bytes.endsWith('\r'))
        added.append(brk);
    added.append('[').append(section).append(']').append(brk);
    added.append(key).append('=').append(value).append(brk);
    m_bytes.append(added);
}

bool ProfileFile::removeKey(QByteArrayView section, QByteArrayView key)
{
    QList<Line> doomed;
    forEachKeyLine(m_bytes, section, [&](const Line &line) {
        if (sameName(line.name, key))
            doomed.append(line);
        return true;
    });
    if (doomed.isEmpty())
        return false;
    QByteArray kept;
    kept.reserve(m_bytes.size());
    qsizetype copied = 0;
    for (const Line &line : std::as_const(doomed)) {
        kept.append(QByteArrayView(m_bytes).sliced(copied, line.begin - copied));
        copied = line.next;
        // The lone CR that ended the line before and an LF that starts the
        // line after would now read as one break, losing that empty line.
        if (kept.endsWith('\r') && copied < m_bytes.size() && m_bytes.at(copied) == '\n')
            kept.append('\n');
    }
    kept.append(QByteArrayView(m_bytes).sliced(copied));
    m_bytes = std::move(kept);
    return true;
}

} // namespace Quillory
