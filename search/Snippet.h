#pragma once

#include "search/CorpusChunk.h"

#include <QString>

namespace Quillory {

// A piece of an entry's text as a result shows it: the original characters
// around the first match, on one line, with where the match lies in it.
class Snippet final
{
public:
    QString text;
    qsizetype markStart = 0;
    qsizetype markLength = 0;

    // Up to `before` characters before the match and up to `total` in all;
    // "…" where the entry goes on. Line breaks show as a full-width blank.
    static Snippet around(const CorpusChunk &chunk, const EntryRecord &entry, quint32 first, quint32 length,
                          int before = 12, int total = 60);

    // The entry's first line, at most max characters ("…" when cut).
    static QString firstLine(const CorpusChunk &chunk, const EntryRecord &entry, int max = 60);
};

} // namespace Quillory
