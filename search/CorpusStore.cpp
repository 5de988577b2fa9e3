/*
 * Keeps the current chunks in a map, highest key first, and publishes each new state as a fresh
 * snapshot. Changes are worked out and swapped in under the mutex. Readers take the lock only to
 * copy the snapshot pointer, so a search under way keeps the state it began with.
 */
#include "search/CorpusStore.h"

#include <QSet>

namespace Quillory {

CorpusStore::CorpusStore()
    : m_snapshot(std::make_shared<CorpusSnapshot>())
{
}

std::shared_ptr<const CorpusSnapshot> CorpusStore::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot;
}

void CorpusStore::reset(const std::vector<std::shared_ptr<const CorpusChunk>> &chunks)
{
    std::map<int, std::shared_ptr<const CorpusChunk>, std::greater<int>> byKey;
    for (const auto &c : chunks) {
        // Empty chunks are left out; of two chunks with one key the later stays.
        if (!c->entries.empty())
            byKey[c->key] = c;
    }
    std::lock_guard lock(m_mutex);
    publish(std::move(byKey));
}

QHash<QByteArray, CorpusStore::Known> CorpusStore::manifest() const
{
    const std::shared_ptr<const CorpusSnapshot> snap = snapshot();
    QHash<QByteArray, Known> known;
    known.reserve(qsizetype(snap->entryCount));
    for (const auto &chunk : snap->chunks) {
        for (const EntryRecord &e : chunk->entries)
            known.insert(e.title, Known{e.place, e.identity});
    }
    return known;
}

int CorpusStore::apply(const std::vector<Change> &changes)
{
    struct Edit
    {
        QSet<QByteArray> dropped;
        // Borrowed from the changes, which outlive the rebuild.
        std::vector<const FoldedEntry *> added;
    };
    // Held from the comparison with `expected` to the publish, so that no other change can slip in
    // between.
    std::lock_guard lock(m_mutex);
    std::map<int, Edit> edits;
    int applied = 0;
    for (const Change &change : changes) {
        const int key = CorpusChunk::keyOf(EntryRecord::dayOf(change.title));
        std::optional<Known> current;
        const auto chunk = m_chunks.find(key);
        if (chunk != m_chunks.end()) {
            const qsizetype i = chunk->second->find(change.title);
            if (i >= 0) {
                const EntryRecord &r = chunk->second->entries[size_t(i)];
                current = Known{r.place, r.identity};
            }
        }
        // The outer optional says whether to check, the inner one what must be found: an inner
        // nothing passes only while the title is unknown.
        if (change.expected && *change.expected != current)
            continue;
        if (!current && !change.entry)
            continue;
        Edit &edit = edits[key];
        // A replaced title is dropped too, so that its old record does not stay beside the new
        // one.
        edit.dropped.insert(change.title);
        // A later change of the same title in one batch wins.
        std::erase_if(edit.added, [&](const FoldedEntry *e) { return e->record.title == change.title; });
        if (change.entry)
            edit.added.push_back(change.entry.get());
        ++applied;
    }
    if (edits.empty())
        return 0;
    auto chunks = m_chunks;
    for (const auto &[key, edit] : edits) {
        const auto old = chunks.find(key);
        auto rebuilt =
            CorpusChunk::rebuild(key, old != chunks.end() ? old->second.get() : nullptr, edit.dropped, edit.added);
        // An emptied year leaves the map rather than staying as a chunk without entries.
        if (rebuilt->entries.empty())
            chunks.erase(key);
        else
            chunks[key] = std::move(rebuilt);
    }
    publish(std::move(chunks));
    return applied;
}

// The caller must hold m_mutex, which is not recursive and so cannot be locked again here.
void CorpusStore::publish(std::map<int, std::shared_ptr<const CorpusChunk>, std::greater<int>> chunks)
{
    m_chunks = std::move(chunks);
    auto snap = std::make_shared<CorpusSnapshot>();
    for (const auto &[key, chunk] : m_chunks) {
        snap->chunks.push_back(chunk);
        snap->entryCount += chunk->entries.size();
        snap->textUnits += chunk->text.size();
    }
    m_snapshot = std::move(snap);
}

} // namespace Quillory
