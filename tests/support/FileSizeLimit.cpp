#include "FileSizeLimit.h"

#include <QDeadlineTimer>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <exception>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::optional<int> runInChild(const std::function<bool()> &prepare, const std::function<int()> &step, int timeoutMs)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        int status = 125;
        if (prepare()) {
            try {
                status = step();
            } catch (const std::exception &) {
                status = 126;
            } catch (...) {
                status = 127;
            }
        }
        // No destructors, no atexit handlers: the parent owns the folders.
        _exit(status);
    }

    const QDeadlineTimer deadline(timeoutMs);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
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
    if (!WIFEXITED(status))
        return std::nullopt;
    const int code = WEXITSTATUS(status);
    return code >= 125 ? std::nullopt : std::optional<int>(code);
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
