/*
 * Runs one archiver command to its end, with a cancellable progress dialog, and turns an AppError
 * into a warning box and an empty result.
 */
#include "ArchiverSession.h"

#include "AppError.h"
#include "Cp932.h"

#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>

std::optional<Archiver::Result> ArchiverSession::run(QWidget *parent, const QString &commandLine)
{
    Archiver archiver(QDir::currentPath(), [](QStringView name) { return Cp932::encode(name); });

    QProgressDialog progress(QStringLiteral("バックアップしています…"), QStringLiteral("中止"), 0, 1000, parent);
    progress.setWindowTitle(caption());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(700);
    // Otherwise the dialog would reset itself on reaching its maximum. With the cap of 999 below,
    // only close() takes it down.
    progress.setAutoReset(false);
    progress.setValue(0);
    archiver.setProgressCallback([&progress](const Archiver::Progress &p) {
        if (!p.currentFile.isEmpty())
            progress.setLabelText(QStringLiteral("バックアップしています…\n%1").arg(p.currentFile));
        // Progress is in thousandths: 512 of 2048 bytes gives 250. A total of zero gives 0 instead
        // of a division by zero.
        const int value = p.totalBytes > 0 ? int(p.doneBytes * 1000 / p.totalBytes) : 0;
        progress.setValue(qMin(value, 999));
        return !progress.wasCanceled();
    });

    try {
        const Archiver::Result result = archiver.run(commandLine);
        progress.close();
        return result;
    } catch (const AppError &failure) {
        progress.close();
        QMessageBox::warning(parent, caption(), failure.message());
        return std::nullopt;
    }
}
