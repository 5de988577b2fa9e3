#pragma once

#include "search/CorpusSnapshot.h"

#include <QDate>

#include <vector>

// The entries written on today's month and day in earlier years, newest
// first. On 29 February the earlier 29ths of February are found; in other
// years that day has no entries to show.
class OnThisDay final
{
public:
    OnThisDay() = delete;

    static std::vector<CorpusSnapshot::Ref> find(const CorpusSnapshot &snapshot, QDate today);
};
