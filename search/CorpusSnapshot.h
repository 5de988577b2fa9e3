#pragma once

#include "search/CorpusChunk.h"

#include <QByteArrayView>
#include <QDate>

#include <memory>
#include <optional>
#include <vector>

namespace Quillory {

// Everything the search knows at one moment: the chunks, newest year first
// and the entries whose title is no date last. A snapshot never changes;
// whoever holds one may read it on any thread.
class CorpusSnapshot final
{
public:
    std::vector<std::shared_ptr<const CorpusChunk>> chunks;
    size_t entryCount = 0;
    size_t textUnits = 0; // folded UTF-16 units, separators included

    struct Ref
    {
        const CorpusChunk *chunk = nullptr;
        const EntryRecord *entry = nullptr;
    };

    std::optional<Ref> find(QByteArrayView title) const;
    // Whether an entry of this day is known (by its title's date).
    bool hasEntryOn(QDate date) const;
    const CorpusChunk *chunkFor(int key) const;
};

} // namespace Quillory
