/*
 * Lists the journal folder, sorts its files by the store's manifest into unchanged, changed or
 * new, and gone, and hands the store the differences in batches. Each listed title is taken out of
 * a copy of the manifest, so what is left there at the end has no file any more. Removals are
 * queued before any file is read and go in with the first batch. Every change also carries what
 * the manifest held for its title when the sweep began.
 */
#include "search/JournalSweep.h"

#include "search/EntryReader.h"
#include "search/JournalListing.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

namespace Quillory {

namespace {

// How often what was read joins the store: often enough that searches see
// the newest entries soon after start-up, seldom enough that rebuilding the
// chunks costs little.
constexpr qint64 BatchMs = 200;

} // namespace

JournalSweep::Outcome JournalSweep::run(CorpusStore &store, const QString &journal, const std::atomic<bool> &stop,
                                        const Progress &progress, const Observer &observer)
{
    Outcome outcome;
    JournalListing listing = JournalListing::list(journal, stop);
    outcome.folders = listing.folders;
    // A listing cut short lacks files that do exist. Going on would take their entries for gone,
    // so the store is left as it is.
    if (listing.stopped) {
        outcome.stopped = true;
        return outcome;
    }
    QHash<QByteArray, CorpusStore::Known> known = store.manifest();

    struct Work
    {
        JournalListing::File file;
        std::optional<CorpusStore::Known> was;
    };
    std::vector<Work> toRead;
    for (JournalListing::File &f : listing.files) {
        const auto k = known.constFind(f.title);
        std::optional<CorpusStore::Known> was;
        if (k != known.constEnd()) {
            was = *k;
            const bool same = k->place == f.place && k->identity == f.identity;
            // This ends the life of k, so the comparison and the copy in was come first.
            known.erase(k);
            if (same)
                continue;
        }
        toRead.push_back(Work{std::move(f), was});
    }

    std::vector<CorpusStore::Change> batch;
    for (auto k = known.constBegin(); k != known.constEnd(); ++k) {
        batch.push_back(CorpusStore::Change{k.key(), nullptr, std::optional<CorpusStore::Known>(*k)});
        if (observer.gone)
            observer.gone(k.key());
    }
    outcome.removed = int(batch.size());

    // The newest entries first: they are the ones most often looked for.
    std::sort(toRead.begin(), toRead.end(), [](const Work &a, const Work &b) {
        if (a.file.day != b.file.day)
            return a.file.day > b.file.day;
        return a.file.title < b.file.title;
    });
    const int total = int(toRead.size());
    if (progress)
        progress(0, total);

    const QByteArray journalBytes = QFile::encodeName(journal);
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    for (int i = 0; i < total; ++i) {
        // A stop only ends the reading: the batch gathered so far is still applied after the loop.
        if (stop.load(std::memory_order_relaxed)) {
            outcome.stopped = true;
            break;
        }
        const Work &w = toRead[size_t(i)];
        const QByteArray path = journalBytes + '/' + w.file.path;
        std::shared_ptr<const FoldedEntry> entry;
        if (const std::optional<EntryReader::Read> read = EntryReader::read(path)) {
            if (observer.read)
                observer.read(w.file.title, w.file.path, read->bytes);
            EntryRecord record;
            record.title = w.file.title;
            record.day = w.file.day;
            record.place = w.file.place;
            // The identity comes from the read, not from the listing, as the file may have been
            // rewritten between the two.
            record.identity = read->identity;
            entry = std::make_shared<const FoldedEntry>(FoldedEntry::fromFile(std::move(record), read->bytes));
        }
        batch.push_back(CorpusStore::Change{w.file.title, std::move(entry), w.was});
        ++outcome.read;
        if (sinceBatch.elapsed() >= BatchMs) {
            store.apply(batch);
            batch.clear();
            if (progress)
                progress(i + 1, total);
            sinceBatch.restart();
        }
    }
    // Takes in what came after the last full batch, and the removals when there was nothing to
    // read.
    store.apply(batch);
    if (progress)
        progress(outcome.read, total);
    return outcome;
}

} // namespace Quillory
