/*
 * Cuts byte texts into lines and evens out their breaks; split() and firstLine() stop at a NUL,
 * toCrLf() carries it through.
 */
#include "platform/TextLines.h"

#include <optional>

namespace Quillory {

QList<QByteArray> TextLines::split(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    forEachLine(bytes, [&lines](QByteArrayView line) {
        lines.append(line.toByteArray());
        return true;
    });
    return lines;
}

std::optional<QByteArray> TextLines::firstLine(QByteArrayView bytes)
{
    // A text that starts with a break does have a first line, an empty one.
    if (bytes.isEmpty() || bytes[0] == '\0')
        return std::nullopt;
    qsizetype end = 0;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != '\0')
        ++end;
    return bytes.first(end).toByteArray();
}

QByteArray TextLines::toCrLf(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 32);
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype copied = 0; // bytes before this are in out
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\r') {
            if (i + 1 < size && data[i + 1] == '\n') {
                ++i; // already a pair: left in the run being copied
                continue;
            }
        } else if (c != '\n') {
            continue;
        }
        // Copies the run since the last rewritten break; existing pairs stay inside a run.
        // "a\nb\r\nc" gives "a", a new CR LF, then "b\r\nc" in one piece.
        out.append(data + copied, i - copied);
        out.append("\r\n", 2);
        copied = i + 1;
    }
    out.append(data + copied, size - copied);
    return out;
}

} // namespace Quillory
