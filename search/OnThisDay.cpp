#include "search/OnThisDay.h"

#include <algorithm>

namespace Quillory {

std::vector<CorpusSnapshot::Ref> OnThisDay::find(const CorpusSnapshot &snapshot, QDate today)
{
    std::vector<CorpusSnapshot::Ref> found;
    if (!today.isValid())
        return found;
    // Chunks are years, newest first.
    for (const auto &chunk : snapshot.chunks) {
        if (chunk->key == CorpusChunk::Undated || chunk->key >= today.year())
            continue;
        const QDate day(chunk->key, today.month(), today.day());
        if (!day.isValid())
            continue;
        const qint64 jd = day.toJulianDay();
        auto it = std::lower_bound(chunk->entries.begin(), chunk->entries.end(), jd,
                                   [](const EntryRecord &e, qint64 d) { return e.day > d; });
        for (; it != chunk->entries.end() && it->day == jd; ++it)
            found.push_back(CorpusSnapshot::Ref{chunk.get(), &*it});
    }
    return found;
}

} // namespace Quillory
