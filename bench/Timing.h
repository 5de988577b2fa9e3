#pragma once

#include <functional>

namespace Quillory {

// A step timed over several runs, for the benchmarks that print a median
// and the worst run in milliseconds.
namespace Timing {

struct Figures
{
    double median = 0;
    double worst = 0;
};

// Runs step `runs` times (at least once); before, when given, runs ahead of
// each step outside the time.
Figures measure(int runs, const std::function<void()> &step, const std::function<void()> &before = {});

} // namespace Timing

} // namespace Quillory
