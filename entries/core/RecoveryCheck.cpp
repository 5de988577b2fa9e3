/*
 * Compares each copy the store lists with what its entry's file holds now, and returns those whose
 * text differs. A copy whose text is already on disk is deleted on the way, so a call changes the
 * recovery folder as well as reading it. The offers keep the store's order, oldest first.
 */
#include "entries/core/RecoveryCheck.h"

#include "entries/core/EntryFiles.h"
#include "entries/core/EntryStore.h"
#include "entries/core/EntryText.h"
#include "platform/FileFingerprint.h"

#include <QFile>

namespace Quillory {

QList<RecoveryCheck::Offer> RecoveryCheck::pending(const RecoveryStore &store)
{
    QList<Offer> offers;
    for (const RecoveryStore::Stored &stored : store.list()) {
        // This run's copies belong to its own windows, so they are neither offered nor removed
        // here.
        if (!stored.copy || RecoveryStore::isThisRun(stored.path))
            continue;
        Offer offer{stored.path, *stored.copy, {}, {}, false};
        EntryStore entry(offer.copy.title);
        QByteArray bytes;
        const EntryStore::Loaded loaded = entry.load(EntryFiles::MaxEditableBytes, &bytes);
        offer.diskFile = entry.fileName();
        if (loaded == EntryStore::Loaded::Text)
            offer.diskBytes = bytes;
        else if (loaded != EntryStore::Loaded::Nothing)
            offer.diskBytes = QByteArray(); // there, but not readable: never equal

        // A UTF-8 file (another editor's) holds the copy's text when it
        // reads as that text: the bytes a save would write are code page 932.
        const std::optional<QByteArray> copyBytes = EntryText::toFile(offer.copy.text);
        // toFile() can give nothing for the text; then only the UTF-8 comparison can still find a
        // match.
        const bool same = loaded == EntryStore::Loaded::Text
                          && ((copyBytes && *copyBytes == bytes)
                              || (EntryEncoding::of(bytes) == EntryEncoding::Utf8
                                  && EntryText::fromFile(bytes).text == offer.copy.text));
        if (same) {
            QFile::remove(stored.path);
            continue;
        }
        // With a fingerprint on one side only, the file has appeared or gone since, which counts
        // as changed; with none on either side, nothing changed.
        const std::optional<FileFingerprint> now = entry.base();
        if (offer.copy.base && now)
            offer.diskChangedSince = !offer.copy.base->sameContent(*now);
        else
            offer.diskChangedSince = offer.copy.base.has_value() != now.has_value();
        offers.append(offer);
    }
    return offers;
}

} // namespace Quillory
