#pragma once

#include <exception>
#include <functional>
#include <thread>

namespace Quillory {

// Work done beside the calling thread for a while: on a thread of its own
// when one can be started, else on the calling thread when it waits for
// it, so that the outcome is the same either way. wait() throws what the
// work threw. Dropped without wait() (the caller is leaving, by a return
// or an exception of its own), it still lets the thread finish first, and
// work that never started is not done.
class SideTask final
{
public:
    explicit SideTask(std::function<void()> work);
    ~SideTask();
    SideTask(const SideTask &) = delete;
    SideTask &operator=(const SideTask &) = delete;

    void wait();

private:
    void run() noexcept;

    std::function<void()> m_work;
    std::exception_ptr m_failure;
    std::thread m_thread;
    bool m_waited = false;
};

} // namespace Quillory
