#pragma once

class TMainForm;

// The program from start to end: the main window and the About window are
// built, today's entry opens on the first start of a new day, the message
// loop runs, and the windows are destroyed again (which saves everything).
class StartUp final
{
public:
    StartUp() = delete;

    // Returns the exit code, which is always 0.
    static int run();

    // Opens today's entry when the last day of use recorded in the settings
    // is another day, earlier or later.
    static void dayChangeCheck(TMainForm &form);

    // Offers what recovery copies an earlier run left, one window for all.
    static void offerRecovery(TMainForm &form);
};
