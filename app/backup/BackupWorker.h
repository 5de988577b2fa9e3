#pragma once

#include "archive/Archiver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace Quillory {

// Runs one archiver command on a thread of its own, so that the window
// showing its progress stays responsive, the scan of the folders included.
// It touches no widget: what it has to say goes out as queued signals,
// at most a few dozen progress reports a second (each stage's first one
// always), then finished().
class BackupWorker final : public QObject
{
    Q_OBJECT

public:
    // `watch` hears every report on the worker's thread, after the window
    // was told; returning false stops the backup as stop() does.
    BackupWorker(QString workingDirectory, QString commandLine, Archiver::ProgressCallback watch = {});
    // Stops the archiver and waits for its thread.
    ~BackupWorker() override;

    void start();
    // From any thread: the archiver stops at its next report, leaving the
    // old archive as it was.
    void stop() { m_stop = true; }
    // Until the thread has ended.
    void wait();

    // Once finished(): the result, or nothing when it failed.
    const std::optional<Archiver::Result> &result() const { return m_result; }
    // The user's message when it failed with one.
    const QString &failure() const { return m_failure; }
    // Any other exception it ended with, to be raised on the caller's thread.
    std::exception_ptr unexpected() const { return m_unexpected; }

Q_SIGNALS:
    void progressed(const Archiver::Progress &progress);
    void finished();

private:
    bool report(const Archiver::Progress &progress);
    void work();

    QString m_workingDirectory;
    QString m_commandLine;
    Archiver::ProgressCallback m_watch;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    QElapsedTimer m_clock;
    qint64 m_lastPost = -1; // ms on m_clock
    Archiver::Progress::Stage m_lastStage = Archiver::Progress::Stage::Scanning;
    std::optional<Archiver::Result> m_result;
    QString m_failure;
    std::exception_ptr m_unexpected;
};

} // namespace Quillory

Q_DECLARE_METATYPE(Quillory::Archiver::Progress)
