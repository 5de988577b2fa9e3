#include "tests/support/FileSizeLimit.h"

#include "tests/support/ChildRun.h"

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Quillory {

namespace {

// The child's own step, once prepare has set it up; a child that could not
// be prepared ends with a status that counts as a failure.
std::optional<int> runInChild(const std::function<bool()> &prepare, const std::function<int()> &step, int timeoutMs)
{
    const std::optional<ChildRun> outcome = ChildRun::run([&] { return prepare() ? step() : 125; }, timeoutMs);
    if (!outcome)
        return std::nullopt;
    return outcome->exitCode;
}

} // namespace

std::optional<int> runWithFileSizeLimit(qint64 limitBytes, const std::function<int()> &step, int timeoutMs)
{
    return runInChild(
        [limitBytes] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(limitBytes);
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        step, timeoutMs);
}

std::optional<int> runAsOrdinaryUser(const std::function<int()> &step, int timeoutMs)
{
    return runInChild(
        [] {
            if (geteuid() != 0)
                return true;
            const gid_t nobody = 65534;
            return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
        },
        step, timeoutMs);
}

} // namespace Quillory
