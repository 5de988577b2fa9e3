#include "StartUp.h"

#include "Application.h"
#include "Clock.h"
#include "DayChange.h"
#include "ErrorBox.h"
#include "FAbout.h"
#include "FMain.h"
#include "InstanceLock.h"
#include "RecoveryCheck.h"
#include "RecoveryDialog.h"
#include "RecoveryStore.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QSessionManager>

#include <memory>

void StartUp::dayChangeCheck(TMainForm &form)
{
    if (DayChange::due(Clock::today())) {
        form.SelectDateNode(Clock::today());
        form.OpenDateEntry(Clock::today());
    }
}

void StartUp::offerRecovery(TMainForm &form)
{
    const RecoveryStore store(QDir::currentPath());
    store.purgeDiscarded(QDateTime::currentDateTimeUtc());
    QList<RecoveryCheck::Offer> offers = RecoveryCheck::pending(store);
    if (offers.isEmpty())
        return;
    RecoveryDialog dialog(
        std::move(offers), store, [&form](const RecoveryCheck::Offer &offer) { return form.restoreRecoveryCopy(offer); },
        &form);
    dialog.exec();
}

int StartUp::run()
{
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

    const bool started = ErrorBox::guard([&] {
        mainForm = std::make_unique<TMainForm>();
        MainForm = mainForm.get();
        aboutForm = std::make_unique<TAboutForm>();
        AboutForm = aboutForm.get();
        dayChangeCheck(*mainForm);
    });
    // Another run holding the journal owns the copies there.
    InstanceLock lock(RecoveryStore(QDir::currentPath()).folder());
    if (started) {
        if (mainForm->windowState() & Qt::WindowMinimized)
            mainForm->showMinimized();
        else
            mainForm->show();
        if (!mainForm->startNotice().isEmpty())
            QMessageBox::information(mainForm.get(), Application::title(), mainForm->startNotice());
        if (lock.tryLock())
            offerRecovery(*mainForm);
        QApplication::exec();
    }
    ending = true;
    // The About window goes first, then the main window, whose destruction
    // saves the tree, the entries and the settings.
    aboutForm.reset();
    AboutForm = nullptr;
    mainForm.reset();
    return 0;
}
