#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace Quillory {

// Line rules for the journal's text files, shared by the index file, the
// hint preview and the editor.
namespace TextLines {

// Lines as a string list reads them: CR LF, a lone CR and a lone LF each
// end a line (so LF CR is two breaks), a last line without a break still
// counts, a break at the very end adds no empty line, and a NUL ends the
// text. An empty text has no lines.
QList<QByteArray> split(QByteArrayView bytes);

// The same lines, handed to visit one by one as views into bytes
// (nothing is copied); visit returns false to stop.
template<typename Visit>
inline void forEachLine(QByteArrayView bytes, Visit visit)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes = bytes.first(nul);
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        if (!visit(QByteArrayView(data + start, i - start)))
            return;
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        visit(QByteArrayView(data + start, size - start));
}

// The first line by the rules of split(), or nullopt when there is none;
// reads no further than the first break.
std::optional<QByteArray> firstLine(QByteArrayView bytes);

// Every CR LF, lone CR and lone LF becomes CR LF; nothing else changes
// (a NUL is kept: the editor must not lose what follows it).
QByteArray toCrLf(QByteArrayView bytes);

} // namespace TextLines

} // namespace Quillory
