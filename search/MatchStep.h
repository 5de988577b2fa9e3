#pragma once

#include "search/CorpusSearch.h"
#include "search/SearchQuery.h"

#include <QObject>
#include <QStringView>

namespace Quillory {

// The next or previous match of the search's query in an entry's text, from
// what is selected there, as the keys that step through an opened entry
// find it. Every word's matches count, whether or not the text holds the
// others; a step past the last match goes round to the first (and back
// from the first to the last), and says so. Positions are the text's own
// (UTF-16 units, as the editor counts them), however the search folds it.
namespace MatchStep {
Q_NAMESPACE

enum class Direction { Next, Previous };
Q_ENUM_NS(Direction)

enum class Kind {
    Found, // a match beyond the selection, in the direction of the step
    WrappedAround, // none beyond it: the first (or the last) one
    NoMatch, // the text holds none (or the query is empty)
};
Q_ENUM_NS(Kind)

struct Outcome
{
    Kind kind = Kind::NoMatch;
    CorpusSearch::Match match; // when there is one
};

// selectionStart and selectionEnd are equal when nothing is selected: the
// caret. A match that starts at the caret is the next one; a selection
// that is a match is passed over.
Outcome step(QStringView text, const SearchQuery &query, qsizetype selectionStart, qsizetype selectionEnd,
             Direction direction);

} // namespace MatchStep

} // namespace Quillory
