#pragma once

#include <QString>

// Words for why a file could not be read or written, in the user's
// language, from the system's error number. Errors without words of our
// own keep the system's text.
class FileFailure final
{
public:
    FileFailure() = delete;

    static QString reason(int errorNumber, const QString &systemText);
};
