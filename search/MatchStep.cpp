#include "search/MatchStep.h"

#include <algorithm>
#include <tuple>

namespace Quillory {

MatchStep::Outcome MatchStep::step(QStringView text, const SearchQuery &query, qsizetype selectionStart,
                                   qsizetype selectionEnd, Direction direction)
{
    const std::vector<CorpusSearch::Match> matches = CorpusSearch::allIn(text, query);
    if (matches.empty())
        return {};
    const qsizetype from = std::min(selectionStart, selectionEnd);
    const qsizetype to = std::max(selectionStart, selectionEnd);
    // Matches are ordered by where they start, then by how far they reach;
    // a selection stands in that order where it starts and ends, so that a
    // shorter word's match inside a longer one's is stepped on too. The
    // caret stands just before a match that starts at it.
    auto key = [](const CorpusSearch::Match &m) { return std::tuple(m.position, m.position + m.length); };
    const bool caret = from == to;
    auto beyond = [&](const CorpusSearch::Match &m) {
        return caret ? m.position >= from : key(m) > std::tuple(from, to);
    };
    auto before = [&](const CorpusSearch::Match &m) {
        return caret ? m.position < from : key(m) < std::tuple(from, to);
    };
    if (direction == Direction::Next) {
        const auto it = std::find_if(matches.begin(), matches.end(), beyond);
        return it != matches.end() ? Outcome{Kind::Found, *it} : Outcome{Kind::WrappedAround, matches.front()};
    }
    const auto it = std::find_if(matches.rbegin(), matches.rend(), before);
    return it != matches.rend() ? Outcome{Kind::Found, *it} : Outcome{Kind::WrappedAround, matches.back()};
}

} // namespace Quillory
