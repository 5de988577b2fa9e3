#pragma once

#include "search/CorpusSnapshot.h"
#include "search/EntryRecord.h"
#include "search/FoldedEntry.h"

#include <QByteArray>
#include <QHash>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Quillory {

// The search's knowledge of the journal, changed by the sweep (on its
// thread) and by the program's own saves (on the window's), read by searches
// through snapshots.
class CorpusStore final
{
public:
    CorpusStore();

    std::shared_ptr<const CorpusSnapshot> snapshot() const;

    // Replaces everything (a cache that was read).
    void reset(const std::vector<std::shared_ptr<const CorpusChunk>> &chunks);

    // Where an entry's file was and what it was when it was read.
    struct Known
    {
        EntryPlace place = EntryPlace::Folder;
        FileIdentity identity;
        friend bool operator==(const Known &, const Known &) = default;
    };
    QHash<QByteArray, Known> manifest() const;

    struct Change
    {
        QByteArray title;
        // The entry as it is now; none when it is gone.
        std::shared_ptr<const FoldedEntry> entry;
        // When set, the change is made only if the store still knows the
        // entry as this (nothing: did not know it): what the sweep saw may
        // have been overtaken by a save meanwhile.
        std::optional<std::optional<Known>> expected;
    };
    // Returns how many changes were made.
    int apply(const std::vector<Change> &changes);

private:
    void publish(std::map<int, std::shared_ptr<const CorpusChunk>, std::greater<int>> chunks);

    mutable std::mutex m_mutex;
    std::map<int, std::shared_ptr<const CorpusChunk>, std::greater<int>> m_chunks;
    std::shared_ptr<const CorpusSnapshot> m_snapshot;
};

} // namespace Quillory
