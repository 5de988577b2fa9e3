/*
 * Builds chunks of folded text and reads entries back out of them. rebuild() gathers pointers to
 * the kept and added entries, sorts them, then copies them into fresh buffers, rewriting each
 * entry's text and origin positions to fit. original() uses those positions to cut out a range of
 * one entry.
 */
#include "search/CorpusChunk.h"

#include <QDate>

#include <algorithm>

namespace Quillory {

namespace {

// Borrows from the old chunk or a FoldedEntry, which must both stay alive until the copying is
// done.
struct Part
{
    const EntryRecord *record;
    const char16_t *text;
    quint32 length;
    const TextFold::Origin *origins;
    quint32 originCount;
    qint64 originBase; // subtracted from each origin's position
};

bool newerFirst(const Part &a, const Part &b)
{
    const EntryRecord &x = *a.record;
    const EntryRecord &y = *b.record;
    if (x.day != y.day)
        return x.day > y.day;
    if (!x.isDated() && x.identity.modifiedNs != y.identity.modifiedNs)
        return x.identity.modifiedNs > y.identity.modifiedNs;
    return x.title < y.title;
}

} // namespace

int CorpusChunk::keyOf(qint64 day)
{
    return day ? QDate::fromJulianDay(day).year() : Undated;
}

std::shared_ptr<const CorpusChunk> CorpusChunk::rebuild(int key, const CorpusChunk *old,
                                                        const QSet<QByteArray> &dropped,
                                                        const std::vector<const FoldedEntry *> &added)
{
    std::vector<Part> parts;
    if (old) {
        for (const EntryRecord &r : old->entries) {
            // A changed entry needs its title in dropped as well as its new form in added;
            // otherwise both copies end up in the chunk.
            if (dropped.contains(r.title))
                continue;
            // Origins in the old chunk count from the start of its whole text, so the entry's
            // textStart is the base; those of a FoldedEntry need none.
            parts.push_back(Part{&r, old->text.data() + r.textStart, r.textLength, old->origins.data() + r.originStart,
                                 r.originCount, qint64(r.textStart)});
        }
    }
    for (const FoldedEntry *e : added) {
        parts.push_back(Part{&e->record, e->text.data(), quint32(e->text.size()), e->origins.data(),
                             quint32(e->origins.size()), 0});
    }
    std::sort(parts.begin(), parts.end(), newerFirst);

    auto chunk = std::make_shared<CorpusChunk>();
    chunk->key = key;
    size_t textSize = 0;
    size_t originSize = 0;
    for (const Part &p : parts) {
        textSize += p.length + 1;
        originSize += p.originCount;
    }
    chunk->text.reserve(textSize);
    chunk->origins.reserve(originSize);
    chunk->entries.reserve(parts.size());
    for (const Part &p : parts) {
        EntryRecord r = *p.record;
        r.textStart = quint32(chunk->text.size());
        r.textLength = p.length;
        r.originStart = quint32(chunk->origins.size());
        r.originCount = p.originCount;
        chunk->text.insert(chunk->text.end(), p.text, p.text + p.length);
        // textLength leaves this 0 out, but the next entry's textStart counts it.
        chunk->text.push_back(0);
        for (quint32 i = 0; i < p.originCount; ++i) {
            TextFold::Origin o = p.origins[i];
            // With base 100 and a new textStart of 40, an origin at 130 moves to 70.
            o.at = quint32(qint64(o.at) - p.originBase + r.textStart);
            chunk->origins.push_back(o);
        }
        chunk->entries.push_back(std::move(r));
    }
    return chunk;
}

QString CorpusChunk::original(const EntryRecord &entry, quint32 from, quint32 to, std::vector<quint32> *offsets) const
{
    // Clamping to first keeps from <= to: length 10 with from 12 and to 20 gives the empty range
    // 10 to 10.
    to = std::min(to, entry.textLength);
    from = std::min(from, to);
    const size_t firstOffset = offsets ? offsets->size() : 0;
    const QString text = TextFold::original(this->text.data(), entry.textStart + from, entry.textStart + to,
                                            origins.data() + entry.originStart, entry.originCount, offsets);
    if (offsets) {
        // Offsets the caller already had in the vector are left as they were.
        for (size_t i = firstOffset; i < offsets->size(); ++i)
            (*offsets)[i] -= entry.textStart;
    }
    return text;
}

qsizetype CorpusChunk::find(QByteArrayView title) const
{
    // The order is by date before title, so a title has to be searched for one by one.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].title == title)
            return qsizetype(i);
    }
    return -1;
}

} // namespace Quillory
