#pragma once

#include "search/CorpusSnapshot.h"
#include "search/SearchHit.h"
#include "search/SearchQuery.h"

#include <functional>
#include <optional>
#include <vector>

namespace Quillory {

// A query over a snapshot: the entries holding every word, newest first.
// The longest word is looked for through the whole text; only the entries
// that hold it are looked through for the others.
namespace CorpusSearch {

// Nothing when abandoned() said so (it is asked on the calling thread,
// before each chunk that thread goes through, and once more at the
// end when a second thread took part). `threads`: 1 or 2 threads; 0
// (the default) two for a large corpus on a machine with more than
// one core. The answer is the same either way.
std::optional<std::vector<SearchHit>> run(const CorpusSnapshot &snapshot, const SearchQuery &query,
                                          const std::function<bool()> &abandoned = {}, int threads = 0);

// The first match of the query in one text (every word must occur):
// its position and length, or nothing. For texts outside the corpus,
// such as what an entry window shows.
struct Match
{
    qsizetype position = 0;
    qsizetype length = 0;
};
std::optional<Match> firstIn(QStringView text, const SearchQuery &query);

// Every match of every word of the query in one text, whether or not the
// others occur: ordered by position, then length. A word's matches do not
// overlap one another; another word's may.
std::vector<Match> allIn(QStringView text, const SearchQuery &query);

} // namespace CorpusSearch

} // namespace Quillory
