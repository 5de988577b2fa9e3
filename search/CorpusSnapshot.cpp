/*
 * Looks entries up by title or by date in two steps: the chunk is picked by its key, then the
 * entry is looked for inside that chunk alone.
 */
#include "search/CorpusSnapshot.h"

#include <algorithm>

namespace Quillory {

const CorpusChunk *CorpusSnapshot::chunkFor(int key) const
{
    // Years descending, Undated (the smallest key) last.
    const auto it = std::lower_bound(chunks.begin(), chunks.end(), key,
                                     [](const std::shared_ptr<const CorpusChunk> &c, int k) { return c->key > k; });
    // The search stops at the first key not above the one asked for: with chunks 2024 and 2021,
    // asking for 2022 lands on 2021, so equality must still be checked.
    return it != chunks.end() && (*it)->key == key ? it->get() : nullptr;
}

std::optional<CorpusSnapshot::Ref> CorpusSnapshot::find(QByteArrayView title) const
{
    const CorpusChunk *chunk = chunkFor(CorpusChunk::keyOf(EntryRecord::dayOf(title)));
    if (!chunk)
        return std::nullopt;
    const qsizetype i = chunk->find(title);
    if (i < 0)
        return std::nullopt;
    // Both pointers are borrowed: they hold only while the chunk is kept alive.
    return Ref{chunk, &chunk->entries[size_t(i)]};
}

bool CorpusSnapshot::hasEntryOn(QDate date) const
{
    if (!date.isValid())
        return false;
    const CorpusChunk *chunk = chunkFor(date.year());
    if (!chunk)
        return false;
    const qint64 day = date.toJulianDay();
    const auto it = std::lower_bound(chunk->entries.begin(), chunk->entries.end(), day,
                                     [](const EntryRecord &e, qint64 d) { return e.day > d; });
    return it != chunk->entries.end() && it->day == day;
}

} // namespace Quillory
