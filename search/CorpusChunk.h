#pragma once

#include "search/EntryRecord.h"
#include "search/FoldedEntry.h"
#include "search/TextFold.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <limits>
#include <memory>
#include <vector>

namespace Quillory {

// The entries of one year (or all entries whose title is no date), newest
// first, their folded texts one after another in one buffer, each followed
// by a 0 so that no match runs from one entry into the next. A chunk never
// changes once made: a change makes a new chunk, so that a search running
// on the old one is not disturbed.
class CorpusChunk final
{
public:
    static constexpr int Undated = std::numeric_limits<int>::min();

    int key = Undated; // the year, or Undated
    std::vector<char16_t> text;
    std::vector<TextFold::Origin> origins; // positions in text
    std::vector<EntryRecord> entries;

    // The chunk an entry belongs in.
    static int keyOf(qint64 day);

    // A chunk of old's entries except those whose titles are in dropped,
    // with added joining them; sorted newest first (dated entries by day,
    // the others by the file's modification time), then by title.
    static std::shared_ptr<const CorpusChunk> rebuild(int key, const CorpusChunk *old, const QSet<QByteArray> &dropped,
                                                      const std::vector<const FoldedEntry *> &added);

    const char16_t *textOf(const EntryRecord &entry) const { return text.data() + entry.textStart; }

    // The entry's original text of [from, to), positions counted in its
    // folded text; offsets as TextFold::original gives them, entry-relative.
    QString original(const EntryRecord &entry, quint32 from, quint32 to, std::vector<quint32> *offsets = nullptr) const;

    // The position of the entry with this title, or -1.
    qsizetype find(QByteArrayView title) const;
};

} // namespace Quillory
