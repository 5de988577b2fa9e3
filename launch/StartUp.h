#pragma once

#include <QString>

#include <optional>

namespace Quillory {

class InstanceLock;
class TMainForm;

// The program from start to end: the main window and the About window are
// built, today's entry opens on the first start of a new day, the message
// loop runs, and the windows are destroyed again (which saves everything).
namespace StartUp {

// The program on the journal folder. Returns the exit code: 0, or
// RefusedExitCode.
int run(const QString &journal);

// Opens today's entry when the last day of use recorded in the settings
// is another day, earlier or later.
void dayChangeCheck(TMainForm &form);

// Offers what recovery copies an earlier run left, one window for all.
void offerRecovery(TMainForm &form);

// Takes the journal folder's lock, or, when a running instance holds
// it, asks that one to bring its window forward (and says so in a box
// when it does not answer). A lock, runtime folder or listener of another
// user is said in a box and ends the start. The exit code when this start
// must end without touching the journal; nothing when it goes on.
std::optional<int> claimJournal(InstanceLock &lock, const QString &journal);

// The exit code of a start that another user's lock, folder or program
// stood in the way of.
inline constexpr int RefusedExitCode = 1;

// How long a later start waits for the running instance's answer.
inline constexpr int AnswerWaitMs = 5000;

} // namespace StartUp

} // namespace Quillory
