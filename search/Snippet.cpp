/*
 * Cuts a piece out of an entry's folded text and turns it back into the original characters. The
 * window is chosen by folded positions; chunk.original() then tells the folded offset of each
 * character, from which around() finds the mark in the finished string.
 */
#include "search/Snippet.h"

namespace Quillory {

namespace {

const QChar Ellipsis(0x2026);
const QChar LineBreakShown(0x3000);

bool isBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

} // namespace

Snippet Snippet::around(const CorpusChunk &chunk, const EntryRecord &entry, quint32 first, quint32 length, int before,
                        int total)
{
    const char16_t *text = chunk.textOf(entry);
    const quint32 size = entry.textLength;
    // Clamped before length, so that size - first cannot wrap below zero.
    first = std::min(first, size);
    length = std::min(length, size - first);
    quint32 from = first > quint32(before) ? first - quint32(before) : 0;
    // Never start on the second half of a surrogate pair.
    if (from > 0 && QChar::isLowSurrogate(text[from]))
        --from;
    // A long match widens the window: in a long entry, first 40, length 80 and before 12 give from
    // 28 and to 120.
    quint32 to = std::min(size, from + quint32(std::max(total, before + int(length))));
    if (to < size && to > 0 && QChar::isHighSurrogate(text[to - 1]))
        ++to;

    std::vector<quint32> offsets;
    const QString original = chunk.original(entry, from, to, &offsets);
    Snippet s;
    if (from > 0)
        s.text += Ellipsis;
    bool inBreak = false;
    qsizetype markEnd = -1;
    s.markStart = -1;
    for (qsizetype i = 0; i < original.size(); ++i) {
        // One folded unit may give two characters, a kana and its voiced mark: both carry the same
        // offset, so both are marked.
        const quint32 at = offsets[size_t(i)];
        if (at >= first && at < first + length) {
            if (s.markStart < 0)
                s.markStart = s.text.size();
            markEnd = s.text.size() + 1;
        }
        const QChar c = original.at(i);
        if (isBreak(c.unicode())) {
            // A run of breaks, such as CR LF, gives one blank, and none at the start or straight
            // after the leading ellipsis.
            if (!inBreak && s.text.size() > (from > 0 ? 1 : 0))
                s.text += LineBreakShown;
            inBreak = true;
            continue;
        }
        inBreak = false;
        s.text += c;
    }
    if (s.markStart < 0) {
        s.markStart = 0;
        s.markLength = 0;
    } else {
        s.markLength = markEnd - s.markStart;
    }
    if (to < size)
        s.text += Ellipsis;
    return s;
}

QString Snippet::firstLine(const CorpusChunk &chunk, const EntryRecord &entry, int max)
{
    const char16_t *text = chunk.textOf(entry);
    quint32 end = 0;
    while (end < entry.textLength && !isBreak(text[end]))
        ++end;
    // With max 60, a line of 61 folded units is cut to 60; one of 60 stays whole.
    const bool cut = end > quint32(max);
    QString line = chunk.original(entry, 0, cut ? quint32(max) : end);
    if (cut)
        line += Ellipsis;
    return line;
}

} // namespace Quillory
