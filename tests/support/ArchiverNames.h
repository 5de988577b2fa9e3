#pragma once

#include "archive/Archiver.h"
#include "tests/support/EnumNames.h"

namespace Quillory {

// The archiver's outcome and stage, by name when a comparison fails. They
// sit in plain structs, where Q_ENUM cannot go.
inline char *toString(Archiver::Result::Status status)
{
    using S = Archiver::Result::Status;
    return enumName(status, {{S::Done, "Done"}, {S::Cancelled, "Cancelled"}});
}

inline char *toString(Archiver::Progress::Stage stage)
{
    using S = Archiver::Progress::Stage;
    return enumName(stage, {{S::Scanning, "Scanning"}, {S::Packing, "Packing"}});
}

} // namespace Quillory
