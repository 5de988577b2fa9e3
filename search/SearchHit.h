#pragma once

#include <QtGlobal>

namespace Quillory {

// One entry that holds every word of a query: where it is in the snapshot,
// how many matches it holds (of all words together), and its first match
// (positions in the entry's folded text).
struct SearchHit
{
    quint32 chunk = 0;
    quint32 entry = 0;
    quint32 count = 0;
    quint32 first = 0;
    quint32 length = 0;
};

} // namespace Quillory
