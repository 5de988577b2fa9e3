#include "launch/StartUp.h"

#include "about/FAbout.h"
#include "app/FMain.h"
#include "app/core/DayChange.h"
#include "app/recovery/RecoveryDialog.h"
#include "entries/core/RecoveryCheck.h"
#include "entries/core/RecoveryStore.h"
#include "launch/Application.h"
#include "launch/RunningInstance.h"
#include "launch/core/InstanceLock.h"
#include "launch/core/TerminationSignals.h"
#include "platform/Clock.h"
#include "platform/ErrorBox.h"
#include "platform/PrivateFolder.h"
#include "platform/UserDirs.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QSessionManager>
#include <QThread>

#include <memory>

namespace Quillory {

void StartUp::dayChangeCheck(TMainForm &form)
{
    if (DayChange::due(Clock::today())) {
        form.SelectDateNode(Clock::today());
        form.OpenDateEntry(Clock::today());
    }
}

void StartUp::offerRecovery(TMainForm &form)
{
    const RecoveryStore store(form.journal());
    store.purgeDiscarded(QDateTime::currentDateTimeUtc());
    QList<RecoveryCheck::Offer> offers = RecoveryCheck::pending(store);
    if (offers.isEmpty())
        return;
    RecoveryDialog dialog(
        std::move(offers), store,
        [&form](const RecoveryCheck::Offer &offer) { return form.restoreRecoveryCopy(offer); }, &form);
    dialog.exec();
}

namespace {

// Another user's lock, folder or program where this start looks for its
// own: it is said as it is, on the terminal and in a box, and nothing is
// opened. Returns the exit code.
int refuse(const QString &why, const QString &journal)
{
    const QString text = QStringLiteral("%1。このままではほかのユーザーが Quillory の起動に割り込めるため、"
                                        "日記フォルダ %2 を開かずに終了します。")
                             .arg(why, QDir::toNativeSeparators(journal));
    qWarning().noquote() << text;
    QMessageBox::warning(nullptr, Application::title(), text);
    return StartUp::RefusedExitCode;
}

} // namespace

std::optional<int> StartUp::claimJournal(InstanceLock &lock, const QString &journal)
{
    // The other run may be starting (its window not built yet) or ending
    // (its files being written): it gets a few moments to answer or to go.
    const QDeadlineTimer deadline(AnswerWaitMs);
    for (;;) {
        switch (lock.take()) {
        case InstanceLock::Taken::Held:
        case InstanceLock::Taken::Unavailable:
            return std::nullopt;
        case InstanceLock::Taken::Refused:
            return refuse(PrivateFolder::message(lock.refusal()), journal);
        case InstanceLock::Taken::HeldByAnother:
            break;
        }
        uid_t listener = 0;
        switch (RunningInstance::askToComeForward(lock.serverName(), int(qMin<qint64>(deadline.remainingTime(), 1000)),
                                                  &listener)) {
        case RunningInstance::Reply::CameForward:
            return 0;
        case RunningInstance::Reply::OtherUser:
            return refuse(QStringLiteral("%1 で待ち受けているのはほかのユーザー %2 のプログラムです")
                              .arg(QDir::toNativeSeparators(lock.serverName()), PrivateFolder::userName(listener)),
                          journal);
        case RunningInstance::Reply::NoAnswer:
            break;
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(100);
    }
    QMessageBox::warning(
        nullptr, Application::title(),
        QStringLiteral("この日記フォルダ %1 は、すでに起動している Quillory が使っていますが、応答がありません。"
                       "何も書き込まずに終了します。先に起動している Quillory を終了してから、"
                       "もう一度起動してください。")
            .arg(QDir::toNativeSeparators(journal)));
    return 0;
}

int StartUp::run(const QString &journal)
{
    // One run per journal folder, decided before anything is read or
    // written: a second start only brings the first one forward.
    InstanceLock lock(RecoveryStore(journal).folder(), UserDirs::state(), UserDirs::runtime());
    if (const std::optional<int> ended = claimJournal(lock, journal))
        return *ended;

    std::unique_ptr<TMainForm> mainForm;
    std::unique_ptr<TAboutForm> aboutForm;
    bool ending = false;

    // The system's requests to end are heard from the first moment to the
    // last: one that arrives while the shutdown saves must not cut it short.
    // Each makes the unsaved texts safe first.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::requested, &termination, [&] {
        if (mainForm)
            mainForm->keepRecoveryCopies();
        // As the close box does; a modal box still open is closed too.
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        if (mainForm && !ending)
            mainForm->close();
    });
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &termination, [&](QSessionManager &) {
        if (mainForm)
            mainForm->keepRecoveryCopies();
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &termination, [&] {
        if (mainForm)
            mainForm->keepRecoveryCopies();
    });

    RunningInstance instance;
    QObject::connect(&instance, &RunningInstance::comeForwardRequested, &instance, [&] {
        if (mainForm && !ending)
            mainForm->comeForward();
    });
    // A later start that gets no answer still finds the lock: it says so
    // and ends without writing. Only the window does not come forward, so
    // this is no reason to stop the person here.
    if (lock.isLocked() && !lock.serverName().isEmpty() && !instance.listen(lock.serverName())) {
        qWarning().noquote() << QStringLiteral("後から同じ日記フォルダで起動された Quillory の呼び出しを %1 "
                                               "で待ち受けられません。その Quillory は何も書き込まずに終了します")
                                    .arg(QDir::toNativeSeparators(lock.serverName()));
    }

    const bool started = ErrorBox::guard([&] {
        mainForm = std::make_unique<TMainForm>(journal);
        MainForm = mainForm.get();
        aboutForm = std::make_unique<TAboutForm>();
        AboutForm = aboutForm.get();
        dayChangeCheck(*mainForm);
    });
    if (started) {
        if (mainForm->windowState() & Qt::WindowMinimized)
            mainForm->showMinimized();
        else
            mainForm->show();
        if (!mainForm->startNotice().isEmpty())
            QMessageBox::information(mainForm.get(), Application::title(), mainForm->startNotice());
        if (lock.stateFolder().refused()) {
            // As a state folder that cannot be written, but said: the
            // person may not know that someone else made it.
            QMessageBox::warning(mainForm.get(), Application::title(),
                                 QStringLiteral("%1。入力中の文章の復元用のコピーを残さずに続けます。")
                                     .arg(PrivateFolder::message(lock.stateFolder())));
        }
        if (!lock.isLocked()) {
            // Nothing keeps a second run on this journal away: the person
            // is the only one who can.
            const QString runtime = UserDirs::runtime();
            QMessageBox::warning(
                mainForm.get(), Application::title(),
                QStringLiteral("状態フォルダ %1 にも一時フォルダ %2 にも書き込めないため、同じ日記フォルダを"
                               "ほかの Quillory が使っていても気づけません。同じ日記フォルダで二つ起動すると、"
                               "終了するときに一方がもう一方の保存した内容を上書きします。"
                               "状態フォルダに書き込めるようにしてください。")
                    .arg(QDir::toNativeSeparators(RecoveryStore(journal).folder()),
                         // Qt names no temporary folder when TMPDIR names one that is not there.
                         QDir::toNativeSeparators(runtime.isEmpty() ? qEnvironmentVariable("TMPDIR") : runtime)));
        }
        // The copies lie in the state folder: a run that holds no lock
        // there might share them with another run, or could throw none
        // away. They are left for a start that has it.
        if (lock.isLocked() && !lock.inRuntimeFolder())
            offerRecovery(*mainForm);
        QApplication::exec();
    }
    ending = true;
    // A later start waits for the lock instead of asking a window that is
    // going.
    instance.close();
    // The About window goes first, then the main window, whose destruction
    // saves the tree, the entries and the settings.
    aboutForm.reset();
    AboutForm = nullptr;
    mainForm.reset();
    return 0;
}

} // namespace Quillory
