#pragma once

// The program from its command line on: help, the version and mistakes are
// answered without a display; otherwise the journal folder is entered and
// the windows start (StartUp).
class Launcher final
{
public:
    Launcher() = delete;

    // Returns the exit code: 0, or 2 for a mistake on the command line or a
    // journal folder that cannot be entered.
    static int run(int &argc, char **argv);
};
