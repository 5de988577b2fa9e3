#include "app/backup/ArchiverSession.h"

#include "app/backup/BackupWorker.h"
#include "app/backup/InputHold.h"
#include "platform/FileMessages.h"

#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <limits>

namespace Quillory {

namespace {

constexpr int Steps = 1000;

// What the progress window says and how far its bar is.
void show(QProgressDialog &dialog, const Archiver::Progress &progress)
{
    if (dialog.wasCanceled())
        return;
    if (progress.stage == Archiver::Progress::Stage::Scanning) {
        dialog.setLabelText(QStringLiteral(u"バックアップするファイルを探しています…\n%1 件").arg(progress.filesFound));
        dialog.setRange(0, 0); // how many there are is not known yet
        return;
    }
    QString text =
        QStringLiteral(u"バックアップしています… %1 / %2 件").arg(progress.membersDone).arg(progress.membersTotal);
    if (!progress.currentFile.isEmpty())
        text += u'\n' + progress.currentFile;
    dialog.setLabelText(text);
    double done = progress.membersDone;
    if (progress.fileBytes > 0)
        done += double(progress.fileDoneBytes) / double(progress.fileBytes);
    dialog.setRange(0, Steps);
    const int value = progress.membersTotal > 0 ? int(done * Steps / progress.membersTotal) : 0;
    // the window's bar never reaches its end: that would close it
    dialog.setValue(std::clamp(value, 0, Steps - 1));
}

} // namespace

std::optional<Archiver::Result> ArchiverSession::run(QWidget *parent, const QString &journal,
                                                     const QString &commandLine,
                                                     const Archiver::ProgressCallback &watch)
{
    BackupWorker worker(journal, commandLine, watch);

    QProgressDialog dialog(parent);
    dialog.setWindowTitle(caption());
    dialog.setCancelButtonText(QStringLiteral(u"中止"));
    dialog.setLabelText(QStringLiteral(u"バックアップするファイルを探しています…"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setRange(0, 0);
    // Shown by the timer below, not by the window's own guess from the
    // bar's progress: there is no bar while the folders are scanned.
    dialog.setMinimumDuration(std::numeric_limits<int>::max());
    QTimer::singleShot(ShowAfterMs, &dialog, [&dialog] {
        if (!dialog.wasCanceled())
            dialog.show();
    });
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&worker] { worker.stop(); });
    QObject::connect(&worker, &BackupWorker::progressed, &dialog,
                     [&dialog](const Archiver::Progress &progress) { show(dialog, progress); });

    QEventLoop loop;
    bool finished = false;
    QObject::connect(&worker, &BackupWorker::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    {
        // Until the progress window shows, nothing else may be done to the
        // windows either, as while the window shows.
        const InputHold hold(&dialog);
        worker.start();
        loop.exec();
    }
    // Only the application quitting ends the loop before the worker is
    // done: it is stopped then.
    if (!finished)
        worker.stop();
    worker.wait();
    dialog.close();

    if (const std::exception_ptr unexpected = worker.unexpected())
        std::rethrow_exception(unexpected);
    if (!worker.failure().isEmpty()) {
        QMessageBox::warning(parent, caption(), worker.failure());
        return std::nullopt;
    }
    const std::optional<Archiver::Result> result = worker.result();
    if (result && !result->replacedLink.isEmpty())
        QMessageBox::information(parent, caption(), FileMessages::linkReplaced(result->replacedLink));
    return result;
}

} // namespace Quillory
