#include "TextLines.h"

#include <optional>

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
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < size && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}
