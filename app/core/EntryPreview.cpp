#include "EntryPreview.h"

#include "Cp932.h"
#include "EntryFiles.h"
#include "EntryTitle.h"

std::optional<QString> EntryPreview::firstLine(QByteArrayView title)
{
    if (title.isEmpty())
        return std::nullopt;
    int year = 0;
    int month = 0;
    if (const auto date = EntryTitle::toDate(title)) {
        year = date->year();
        month = date->month();
    }
    for (const QString &path : EntryFiles::candidates(title, year, month)) {
        const EntryFiles::FirstLine first = EntryFiles::firstLine(path);
        if (!first.opened)
            continue;
        if (!first.line)
            return std::nullopt;
        return Cp932::decode(*first.line);
    }
    return std::nullopt;
}
