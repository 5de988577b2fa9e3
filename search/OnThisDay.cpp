/*
 * Builds the same month and day in each earlier year's chunk and finds its entries by binary
 * search. The refs returned are plain pointers into the snapshot, which must outlive them.
 */
#include "search/OnThisDay.h"

#include <algorithm>

namespace Quillory {

std::vector<CorpusSnapshot::Ref> OnThisDay::find(const CorpusSnapshot &snapshot, QDate day)
{
    std::vector<CorpusSnapshot::Ref> found;
    if (!day.isValid())
        return found;
    // Chunks are years, newest first.
    for (const auto &chunk : snapshot.chunks) {
        if (chunk->key == CorpusChunk::Undated || chunk->key >= day.year())
            continue;
        const QDate then(chunk->key, day.month(), day.day());
        if (!then.isValid())
            continue;
        const qint64 jd = then.toJulianDay();
        // Days fall within a chunk, hence the reversed comparison; it stops at that day's first
        // entry.
        auto it = std::lower_bound(chunk->entries.begin(), chunk->entries.end(), jd,
                                   [](const EntryRecord &e, qint64 d) { return e.day > d; });
        for (; it != chunk->entries.end() && it->day == jd; ++it)
            found.push_back(CorpusSnapshot::Ref{chunk.get(), &*it});
    }
    return found;
}

} // namespace Quillory
