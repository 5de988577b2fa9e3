/*
 * Runs the archiver on a second thread and carries its progress, result or exception back to the
 * owner. The outcome fields are written before finished() is emitted, so they are read after that
 * signal and wait(). Stopping is cooperative: a flag is looked at on each report.
 */
#include "app/backup/BackupWorker.h"

#include "platform/AppError.h"
#include "platform/Cp932.h"

namespace Quillory {

namespace {

// Reports closer together than this are not worth a repaint.
constexpr qint64 PostEveryMs = 40;

} // namespace

BackupWorker::BackupWorker(QString workingDirectory, QString commandLine, Archiver::ProgressCallback watch)
    : m_workingDirectory(std::move(workingDirectory))
    , m_commandLine(std::move(commandLine))
    , m_watch(std::move(watch))
{
    // A queued signal copies its argument, for which Qt must know the type.
    qRegisterMetaType<Archiver::Progress>();
}

BackupWorker::~BackupWorker()
{
    // Destroying a std::thread that is still joinable would terminate the program.
    stop();
    wait();
}

void BackupWorker::start()
{
    // Started before the thread, because report() reads the clock there.
    m_clock.start();
    m_thread = std::thread([this] { work(); });
}

void BackupWorker::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool BackupWorker::report(const Archiver::Progress &progress)
{
    const qint64 now = m_clock.elapsed();
    const bool lastMember =
        progress.stage == Archiver::Progress::Stage::Packing && progress.membersDone == progress.membersTotal;
    // With a post at 100 ms, a report at 139 is dropped and one at 140 goes out. The last member
    // is exempt, so the final count is shown.
    if (m_lastPost < 0 || progress.stage != m_lastStage || lastMember || now - m_lastPost >= PostEveryMs) {
        m_lastPost = now;
        m_lastStage = progress.stage;
        Q_EMIT progressed(progress); // queued: the receiver lives on the window's thread
    }
    if (m_watch && !m_watch(progress))
        m_stop = true;
    return !m_stop;
}

void BackupWorker::work()
{
    try {
        Archiver archiver(m_workingDirectory, [](QStringView name) { return Cp932::encode(name); });
        archiver.setProgressCallback([this](const Archiver::Progress &progress) { return report(progress); });
        m_result = archiver.run(m_commandLine);
    } catch (const AppError &failure) {
        m_failure = failure.message();
    } catch (...) {
        // An exception leaving the thread's function would end the program, so it is stored for
        // the owner.
        m_unexpected = std::current_exception();
    }
    Q_EMIT finished();
}

} // namespace Quillory
