#pragma once

#include "search/CorpusSnapshot.h"
#include "search/SearchHit.h"
#include "search/SearchQuery.h"

#include <memory>
#include <vector>

namespace Quillory {

// The answer to one query: the entries that hold every word, newest first,
// and the snapshot they were found in (which keeps their texts alive for
// as long as the answer is shown).
class SearchResults final
{
public:
    quint64 generation = 0;
    SearchQuery query;
    std::shared_ptr<const CorpusSnapshot> snapshot;
    std::vector<SearchHit> hits;

    const CorpusChunk &chunkOf(const SearchHit &hit) const { return *snapshot->chunks[hit.chunk]; }
    const EntryRecord &entryOf(const SearchHit &hit) const { return chunkOf(hit).entries[hit.entry]; }
};

} // namespace Quillory
