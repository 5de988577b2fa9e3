/*
 * Runs the archiver once and turns an AppError into its message, so that a test can compare a
 * failure just like a result.
 */
#include "tests/unit/archive/ArchiverRun.h"

#include "platform/AppError.h"
#include "tests/support/Cp932Name.h"

namespace Quillory {

ArchiverRun ArchiverRun::in(const QString &folder, const QString &commandLine,
                            const Archiver::ProgressCallback &progress)
{
    Archiver archiver(folder, &Cp932Name::encode);
    archiver.setProgressCallback(progress);
    try {
        return {archiver.run(commandLine), {}};
    } catch (const AppError &failure) {
        // Other kinds of exception are not caught here and reach the test.
        return {std::nullopt, failure.message()};
    }
}

} // namespace Quillory
