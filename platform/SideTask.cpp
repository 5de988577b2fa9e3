/*
 * Runs the work on its own thread or, failing that, inside wait(), with run() holding any
 * exception in m_failure until wait() rethrows it.
 */
#include "platform/SideTask.h"

#include <system_error>
#include <utility>

namespace Quillory {

SideTask::SideTask(std::function<void()> work)
    : m_work(std::move(work))
{
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        // no thread to be had: the work waits for wait()
    }
}

SideTask::~SideTask()
{
    if (m_thread.joinable())
        m_thread.join();
}

void SideTask::wait()
{
    if (m_thread.joinable())
        m_thread.join();
    else if (!m_waited)
        run();
    // Set before the rethrow, so a later wait() neither repeats the work nor throws again.
    m_waited = true;
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void SideTask::run() noexcept
{
    try {
        m_work();
    } catch (...) {
        m_failure = std::current_exception();
    }
}

} // namespace Quillory
