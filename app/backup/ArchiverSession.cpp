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
// Left-out files named in the message itself; all of them under its details.
constexpr int LeftOutShown = 20;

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

// Why a file or folder was left out, as the list at the end says it.
QString reasonText(Archiver::LeftOut::Reason reason)
{
    switch (reason) {
    case Archiver::LeftOut::Reason::Link:
        return QStringLiteral(u"シンボリックリンクはたどりません");
    case Archiver::LeftOut::Reason::Special:
        return QStringLiteral(u"通常のファイルではありません");
    case Archiver::LeftOut::Reason::DotFolder:
        return QStringLiteral(u"名前が「.」で始まるフォルダーは探しません");
    case Archiver::LeftOut::Reason::Unreadable:
        return QStringLiteral(u"フォルダーを読めません");
    case Archiver::LeftOut::Reason::SameName:
        return QStringLiteral(u"書庫の中で同じ名前になるファイルがほかにあります");
    }
    return QString();
}

// The journal folder as the whole home folder or the whole system: the
// backup would walk every folder below it, other programs' files among
// them. Nothing when it is neither.
QString wideFolderName(const QString &journal)
{
    const QString folder = QDir(journal).canonicalPath();
    if (folder == QStringLiteral("/"))
        return QStringLiteral(u"ルートフォルダー");
    if (!folder.isEmpty() && folder == QDir(QDir::homePath()).canonicalPath())
        return QStringLiteral(u"ホームフォルダー");
    return QString();
}

bool confirmWideFolder(QWidget *parent, const QString &journal, const QString &commandLine)
{
    const QString wide = wideFolderName(journal);
    if (wide.isEmpty())
        return true;
    const QString text = QStringLiteral(u"日記のフォルダー %1 は%2です。\n"
                                        u"バックアップは、このフォルダーとその下のすべてのフォルダー"
                                        u"（名前が「.」で始まるものを除く）から、"
                                        u"コマンド「%3」に当たるファイルを探して書庫に入れます。"
                                        u"ほかのプログラムのファイルも入ります。\n\n"
                                        u"バックアップを続けますか?")
                             .arg(QDir::toNativeSeparators(journal), wide, commandLine);
    return QMessageBox::question(parent, ArchiverSession::caption(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

// What the backup left out, said once it is done.
void showLeftOut(QWidget *parent, const QList<Archiver::LeftOut> &leftOut)
{
    if (leftOut.isEmpty())
        return;
    QStringList lines;
    for (const Archiver::LeftOut &item : leftOut)
        lines.append(QStringLiteral(u"%1（%2）").arg(item.path, reasonText(item.reason)));
    QString text = QStringLiteral(u"バックアップしました。次の %1 件は書庫に入れていません:\n").arg(leftOut.size());
    text += lines.mid(0, LeftOutShown).join(u'\n');
    if (lines.size() > LeftOutShown)
        text += QStringLiteral(u"\nほか %1 件").arg(lines.size() - LeftOutShown);
    QMessageBox box(QMessageBox::Information, ArchiverSession::caption(), text, QMessageBox::Ok, parent);
    if (lines.size() > LeftOutShown)
        box.setDetailedText(lines.join(u'\n'));
    box.exec();
}

} // namespace

QString ArchiverSession::summary(const Archiver::Result &result, const QString &archive)
{
    const qsizetype packed = result.added.size() + result.replaced.size();
    const qsizetype unchanged = result.reused.size();
    const qsizetype members = packed + unchanged + result.kept;
    QString text;
    if (members == 0)
        return QStringLiteral(u"バックアップするファイルがありませんでした。");
    if (packed == 0) {
        text = QStringLiteral(u"バックアップする変更はありませんでした。%1 の %2 件は前回のままです。")
                   .arg(archive)
                   .arg(members);
    } else {
        QStringList parts;
        const auto part = [&parts](const QString &what, qsizetype count) {
            if (count > 0)
                parts.append(what.arg(count));
        };
        part(QStringLiteral(u"新しく入れたもの %1 件"), result.added.size());
        part(QStringLiteral(u"入れ直したもの %1 件"), result.replaced.size());
        part(QStringLiteral(u"変わっていないため引き継いだもの %1 件"), unchanged);
        text = QStringLiteral(u"バックアップしました。%1 に %2 件（%3）。")
                   .arg(archive)
                   .arg(members)
                   .arg(parts.join(QStringLiteral(u"、")));
    }
    if (result.kept > 0)
        text += QStringLiteral(u"もうないファイルの %1 件も書庫に残っています。").arg(result.kept);
    return text;
}

std::optional<Archiver::Result> ArchiverSession::run(QWidget *parent, const QString &journal,
                                                     const QString &commandLine,
                                                     const Archiver::ProgressCallback &watch)
{
    if (!confirmWideFolder(parent, journal, commandLine))
        return Archiver::Result{Archiver::Result::Status::Cancelled, {}, {}, {}, 0, {}, {}};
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
    if (result && result->status == Archiver::Result::Status::Done)
        showLeftOut(parent, result->leftOut);
    return result;
}

} // namespace Quillory
