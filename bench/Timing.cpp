/*
 * Times a step repeatedly, then sorts the durations to read off the median and the worst.
 */
#include "bench/Timing.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace Quillory {

Timing::Figures Timing::measure(int runs, const std::function<void()> &step, const std::function<void()> &before)
{
    std::vector<double> ms;
    for (int i = 0; i < std::max(1, runs); ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        step();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // An even count takes the upper middle: four runs give index 2, the third fastest.
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace Quillory
