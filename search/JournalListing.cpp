#include "search/JournalListing.h"

#include "entries/core/EntryFiles.h"
#include "entries/core/EntryTitle.h"
#include "platform/Cp932.h"
#include "platform/FolderWalk.h"

#include <QFile>
#include <QHash>

namespace Quillory {

namespace {

const QString Suffix = QStringLiteral(".TXT");

using EntryFiles::folderNumber;

} // namespace

std::optional<QByteArray> JournalListing::titleOf(const QString &fileName, EntryPlace place, int year, int month)
{
    if (!fileName.endsWith(Suffix) || fileName.size() == Suffix.size())
        return std::nullopt;
    // A sync tool's conflict copy, or a version this program kept beside an
    // entry, names a title no window opens: searching it would offer an
    // entry that is none, read-only at that.
    if (EntryFiles::isConflictCopy(fileName))
        return std::nullopt;
    const std::optional<QByteArray> title = Cp932::encode(QStringView(fileName).chopped(Suffix.size()));
    if (!title || !EntryTitle::namesFile(*title))
        return std::nullopt;
    if (place == EntryPlace::Folder)
        return title;
    const std::optional<QDate> date = EntryTitle::toDate(*title);
    if (!date || date->month() != month || (place == EntryPlace::YearMonth && date->year() != year))
        return std::nullopt;
    return title;
}

JournalListing JournalListing::list(const QString &journal, const std::atomic<bool> &stop)
{
    JournalListing result;
    const QString monthMarker = Cp932::decode(EntryTitle::monthMarker());
    const QString yearMarker = Cp932::decode(EntryTitle::yearMarker());
    QHash<QByteArray, size_t> byTitle;

    // Only regular files are entries (the walk's rule: no link, no special
    // file); a name that is no UTF-8 is code page 932 bytes, as the entry
    // files copied from the original system are named.
    auto take = [&](const FolderWalk &folder, const QByteArray &below, EntryPlace place, int year, int month) {
        for (const FolderWalk::Entry &entry : folder.entries()) {
            if (entry.kind != FolderWalk::Kind::File || entry.name.startsWith('.'))
                continue;
            const std::optional<QByteArray> title = titleOf(FolderWalk::textOf(entry.name), place, year, month);
            if (!title)
                continue;
            const std::optional<FileIdentity> id = FileIdentity::at(folder.fd(), entry.name.constData());
            if (!id)
                continue;
            const auto known = byTitle.constFind(*title);
            if (known != byTitle.constEnd()) {
                // The first place in the order of looking keeps the entry;
                // in one place, the name the program writes (UTF-8) before
                // a copy in code page 932 bytes.
                File &f = result.files[*known];
                const bool better =
                    place < f.place
                    || (place == f.place && !FolderWalk::isUtf8(f.path) && FolderWalk::isUtf8(entry.name));
                if (!better)
                    continue;
                f.place = place;
                f.path = below + entry.name;
                f.identity = *id;
                continue;
            }
            byTitle.insert(*title, result.files.size());
            result.files.push_back(File{*title, EntryRecord::dayOf(*title), place, *id, below + entry.name});
        }
    };
    auto isFolder = [](const FolderWalk::Entry &entry) { return entry.kind == FolderWalk::Kind::Folder; };

    const FolderWalk top(QFile::encodeName(journal));
    if (!top.isOpen())
        return result;
    result.folders.append(QString());
    take(top, QByteArray(), EntryPlace::Folder, 0, 0);
    for (const FolderWalk::Entry &entry : top.entries()) {
        if (stop.load(std::memory_order_relaxed)) {
            result.stopped = true;
            return result;
        }
        if (!isFolder(entry))
            continue;
        const QString shown = FolderWalk::textOf(entry.name);
        if (const int month = folderNumber(shown, monthMarker, 12)) {
            const FolderWalk folder(top, entry.name);
            result.folders.append(shown);
            take(folder, entry.name + '/', EntryPlace::Month, 0, month);
        } else if (const int year = folderNumber(shown, yearMarker, 9999)) {
            const FolderWalk yearFolder(top, entry.name);
            result.folders.append(shown);
            for (const FolderWalk::Entry &monthEntry : yearFolder.entries()) {
                const QString monthShown = FolderWalk::textOf(monthEntry.name);
                const int m = folderNumber(monthShown, monthMarker, 12);
                if (!m || !isFolder(monthEntry))
                    continue;
                const FolderWalk folder(yearFolder, monthEntry.name);
                result.folders.append(shown + u'/' + monthShown);
                take(folder, entry.name + '/' + monthEntry.name + '/', EntryPlace::YearMonth, year, m);
            }
        }
    }
    return result;
}

} // namespace Quillory
