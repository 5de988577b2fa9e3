#pragma once

#include "search/CorpusChunk.h"
#include "search/CorpusSnapshot.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace Quillory {

// What the search knows, kept between runs in one file under the person's
// cache folder ($XDG_CACHE_HOME/quillory/<journal key>/search.cache): every
// entry's title, place and file identity (the manifest the start-up sweep
// compares with the disk) and its folded text, so that a start reads only
// the files that changed. The file is never trusted: one that is damaged
// (its checksum or any of its numbers does not hold), written by other
// rules (format, the reading of entry files, folding), or made for another
// journal folder is not used, and the journal is read again.
namespace SearchCacheFile {

// The cache file of a journal folder.
QString pathFor(const QString &journal);

// Nothing when the file is missing or not to be trusted.
std::optional<std::vector<std::shared_ptr<const CorpusChunk>>> read(const QString &file, const QString &journal);

// Replaces the file through AtomicFile. False when it could not be
// written, or when stop was set meanwhile (the old file then stays).
bool write(const QString &file, const QString &journal, const CorpusSnapshot &snapshot, const std::atomic<bool> &stop);

} // namespace SearchCacheFile

} // namespace Quillory
