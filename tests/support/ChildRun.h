#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace Quillory {

// A step run in a forked child, to see what it cost the child alone: its
// return value becomes the child's exit status, and the child's peak
// resident memory is measured by the system (the pages it shares with the
// parent count too). Nothing when the child crashed, threw or did not end
// within timeoutMs (it is then killed).
struct ChildRun
{
    int exitCode = -1;
    qint64 peakResidentKiB = 0;

    static std::optional<ChildRun> run(const std::function<int()> &step, int timeoutMs = 120000);
};

} // namespace Quillory
