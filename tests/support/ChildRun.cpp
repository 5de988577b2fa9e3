/*
 * Forks, lets the child hand the step's return value back as its exit status, and has the parent
 * poll with wait4, which also yields the memory figure, until the child ends or the deadline
 * passes.
 */
#include "tests/support/ChildRun.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Quillory {

std::optional<ChildRun> ChildRun::run(const std::function<int()> &step, int timeoutMs)
{
    // Text still buffered in stdio at the fork would exist in both processes and could come out
    // twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        int status = 125;
        try {
            status = step();
        } catch (...) {
            status = 126;
        }
        // No destructors, no atexit handlers: the parent owns the folders.
        _exit(status);
    }

    const QDeadlineTimer deadline(timeoutMs);
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child)
            break;
        if (done < 0)
            return std::nullopt;
        if (deadline.hasExpired()) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return std::nullopt;
        }
        QThread::msleep(5);
    }
    // Statuses from 125 up are kept for failures, so a step has only 0 to 124 to report with.
    if (!WIFEXITED(status) || WEXITSTATUS(status) >= 125)
        return std::nullopt;
    ChildRun outcome;
    outcome.exitCode = WEXITSTATUS(status);
    outcome.peakResidentKiB = qint64(usage.ru_maxrss);
    return outcome;
}

} // namespace Quillory
