#pragma once

#include "search/EntryRecord.h"
#include "search/FileIdentity.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

namespace Quillory {

// The entry files of a journal folder as they are on disk now: every T.TXT
// in the folder itself, and every day's file in M月 and Y年/M月 that the
// entry of that day would be looked for in. When a title has files in more
// than one place, the one that opening the entry reads (the first in the
// order the places are looked in) is the entry's. Conflict copies (a sync
// tool's, or the versions this program keeps beside an entry) are no
// entries and are left out. The folders are walked by the journal's one
// rule (platform/FolderWalk): links, special files and folders whose name
// starts with a dot are no entries.
class JournalListing final
{
public:
    struct File
    {
        QByteArray title;
        qint64 day = 0;
        EntryPlace place = EntryPlace::Folder;
        FileIdentity identity;
        // Relative to the journal folder, in the file system's bytes: what
        // is read (a name copied from the original system is code page 932
        // bytes, not the UTF-8 of its title).
        QByteArray path;
    };

    std::vector<File> files;
    // The folders that may hold entries, relative to the journal folder
    // ("" for the folder itself): what is watched for changes.
    QStringList folders;
    bool stopped = false;

    // The title a file name stands for in a place (the folder's year and
    // month for the month folders; 0 where there is none), or nothing when
    // opening no entry would read that file.
    static std::optional<QByteArray> titleOf(const QString &fileName, EntryPlace place, int year, int month);

    // Lists the journal folder (an absolute path). Stops early, with
    // stopped set, once stop is set.
    static JournalListing list(const QString &journal, const std::atomic<bool> &stop);
};

} // namespace Quillory
