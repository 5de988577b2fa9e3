#pragma once

#include "search/CorpusStore.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace Quillory {

// Brings the store up to date with the journal folder: lists the entry
// files, compares each with what the store knows (place and identity, for
// equality), reads only the files that changed or are new, newest first, and
// forgets the entries whose files are gone. Changes are applied in batches
// as they are read, so that searches meanwhile cover what is known.
namespace JournalSweep {

struct Outcome
{
    int read = 0; // files read (changed or new)
    int removed = 0; // entries forgotten
    bool stopped = false;
    QStringList folders; // as JournalListing gives them
};

// done of total files read so far.
using Progress = std::function<void(int done, int total)>;

// Hears, on the sweep's thread, what the sweep found: an entry file read
// (title, path below the journal folder in the file system's bytes, its
// bytes) and an entry whose file is gone. What keeps versions of entries
// (the history) learns of other programs' changes this way.
struct Observer
{
    std::function<void(const QByteArray &title, const QByteArray &path, const QByteArray &bytes)> read;
    std::function<void(const QByteArray &title)> gone;
};

Outcome run(CorpusStore &store, const QString &journal, const std::atomic<bool> &stop, const Progress &progress = {},
            const Observer &observer = {});

} // namespace JournalSweep

} // namespace Quillory
