/*
 * Finds the text for a tree hint by turning the title into candidate paths and reading the first
 * line of the first file that opens.
 */
#include "app/core/EntryPreview.h"

#include "entries/core/EntryEncoding.h"
#include "entries/core/EntryFiles.h"
#include "entries/core/EntryTitle.h"

namespace Quillory {

std::optional<QString> EntryPreview::firstLine(QByteArrayView title)
{
    if (title.isEmpty())
        return std::nullopt;
    int year = 0;
    int month = 0;
    // A title that gives no date keeps year and month at 0 and is still looked up.
    if (const auto date = EntryTitle::toDate(title)) {
        year = date->year();
        month = date->month();
    }
    const QStringList places = EntryFiles::candidates(title, year, month);
    // A sync tool's conflict file is no entry, not even for a glance.
    if (!places.isEmpty() && EntryFiles::isConflictCopy(places.first()))
        return std::nullopt;
    for (const QString &path : places) {
        const EntryFiles::FirstLine first = EntryFiles::firstLine(path);
        if (!first.opened)
            continue;
        // A file that opens but has no line ends the search; later places are not tried.
        if (!first.line)
            return std::nullopt;
        return EntryEncoding::decode(*first.line);
    }
    return std::nullopt;
}

} // namespace Quillory
