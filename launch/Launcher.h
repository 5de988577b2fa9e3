#pragma once

namespace Quillory {

// The program from its command line on: help, the version, mistakes and an
// entry's history are answered without a display; otherwise the journal
// folder is entered and the windows start (StartUp).
namespace Launcher {

// Returns the exit code: 0, 1 when the history asked for is not there, or
// 2 for a mistake on the command line or a journal folder that cannot be
// entered.
int run(int &argc, char **argv);

} // namespace Launcher

} // namespace Quillory
