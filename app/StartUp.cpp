#include "StartUp.h"

#include "Clock.h"
#include "DayChange.h"
#include "ErrorBox.h"
#include "FAbout.h"
#include "FMain.h"
#include "TerminationSignals.h"

#include <QApplication>

#include <memory>

void StartUp::dayChangeCheck(TMainForm &form)
{
    if (DayChange::due(Clock::today())) {
        form.SelectDateNode(Clock::today());
        form.OpenDateEntry(Clock::today());
    }
}

int StartUp::run()
{
    std::unique_ptr<TMainForm> mainForm;
    std::unique_ptr<TAboutForm> aboutForm;
    const bool started = ErrorBox::guard([&] {
        mainForm = std::make_unique<TMainForm>();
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
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::requested, mainForm.get(), [&] {
            // As the close box does; a modal box still open is closed too.
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            mainForm->close();
        });
        QApplication::exec();
    }
    // The About window goes first, then the main window, whose destruction
    // saves the tree, the entries and the settings.
    aboutForm.reset();
    AboutForm = nullptr;
    mainForm.reset();
    return 0;
}
