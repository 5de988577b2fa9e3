#pragma once

#include "CorpusSnapshot.h"
#include "SearchHit.h"
#include "SearchQuery.h"

#include <functional>
#include <optional>
#include <vector>

// A query over a snapshot: the entries holding every word, newest first.
// The longest word is looked for through the whole text; only the entries
// that hold it are looked through for the others.
class CorpusSearch final
{
public:
    CorpusSearch() = delete;

    // Nothing when abandoned() said so (it is asked before each chunk).
    static std::optional<std::vector<SearchHit>> run(const CorpusSnapshot &snapshot, const SearchQuery &query,
                                                     const std::function<bool()> &abandoned = {});

    // The first match of the query in one text (every word must occur):
    // its position and length, or nothing. For texts outside the corpus,
    // such as what an entry window shows.
    struct Match
    {
        qsizetype position = 0;
        qsizetype length = 0;
    };
    static std::optional<Match> firstIn(QStringView text, const SearchQuery &query);
};
