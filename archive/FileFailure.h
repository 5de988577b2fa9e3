#pragma once

#include "platform/AppError.h"

#include <QString>

#include <cerrno>

class QFileDevice;

namespace Quillory {

// Words for why a file could not be read or written, in the user's
// language, from the system's error number. Errors without words of our
// own keep the system's text.
namespace FileFailure {

QString reason(int errorNumber, const QString &systemText);
// Why a call on `device` failed, from the error number it left behind.
QString reason(const QFileDevice &device, int errorNumber);

// Runs `call`, which returns true when it worked, and throws its failure
// as the user's message: `message` with %1 the file as the user knows it
// and %2 what `explain` makes of the error number. errno is cleared
// before the call and read right after it, so a number that an earlier
// call left behind is never given as this one's reason.
template<typename Call, typename Explain>
inline void check(Call &&call, const QString &message, const QString &file, Explain &&explain)
{
    errno = 0;
    const bool worked = call();
    const int errorNumber = errno;
    if (!worked)
        throw AppError(message.arg(file, explain(errorNumber)));
}

} // namespace FileFailure

} // namespace Quillory
