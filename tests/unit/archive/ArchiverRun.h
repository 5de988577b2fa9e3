#pragma once

#include "archive/Archiver.h"

#include <QString>

#include <optional>

namespace Quillory {

// One run of the archiver as a test looks at it: the result, or the message
// of the AppError it failed with.
struct ArchiverRun
{
    std::optional<Archiver::Result> result;
    QString failure; // empty when it did not fail

    bool done() const { return result && result->status == Archiver::Result::Status::Done; }

    // `commandLine` on the files of `folder`, names encoded as the
    // application does.
    static ArchiverRun in(const QString &folder, const QString &commandLine,
                          const Archiver::ProgressCallback &progress = {});
};

} // namespace Quillory
