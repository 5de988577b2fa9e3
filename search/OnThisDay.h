#pragma once

#include "search/CorpusSnapshot.h"

#include <QDate>

#include <vector>

namespace Quillory {

// The entries written on a day's month and day in earlier years, newest
// first. On 29 February the earlier 29ths of February are found; in other
// years that day has no entries to show.
namespace OnThisDay {

std::vector<CorpusSnapshot::Ref> find(const CorpusSnapshot &snapshot, QDate day);

} // namespace OnThisDay

} // namespace Quillory
