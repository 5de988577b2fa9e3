#include "search/JournalListing.h"

#include "entries/core/EntryFiles.h"
#include "entries/core/EntryTitle.h"
#include "platform/Cp932.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace Quillory {

namespace {

const QString Suffix = QStringLiteral(".TXT");

// A folder's entries by name: files and folders apart. Names the file system
// gives as bytes are taken as the system's encoding, as Qt does for paths.
struct Folder
{
    int fd = -1;
    std::vector<QByteArray> names;

    explicit Folder(const QByteArray &path)
    {
        fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        const int listing = ::dup(fd);
        DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (!dir) {
            if (listing >= 0)
                ::close(listing);
            return;
        }
        while (const dirent *e = ::readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            names.emplace_back(e->d_name);
        }
        ::closedir(dir);
    }
    ~Folder()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    bool isFolder(const QByteArray &name) const
    {
        struct stat st;
        return ::fstatat(fd, name.constData(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
};

// "11月" -> 11, "2000年" -> 2000: the numbers the program writes folder
// names with (no leading zeros); 0 for any other name.
int folderNumber(const QString &name, const QString &marker, int max)
{
    static const QRegularExpression number(QStringLiteral("^[1-9][0-9]{0,3}$"));
    if (!name.endsWith(marker))
        return 0;
    const QString digits = name.chopped(marker.size());
    if (!number.match(digits).hasMatch())
        return 0;
    const int n = digits.toInt();
    return n <= max ? n : 0;
}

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

    auto take = [&](const Folder &folder, EntryPlace place, int year, int month) {
        for (const QByteArray &name : folder.names) {
            const std::optional<QByteArray> title = titleOf(QFile::decodeName(name), place, year, month);
            if (!title)
                continue;
            const std::optional<FileIdentity> id = FileIdentity::at(folder.fd, name.constData());
            if (!id)
                continue;
            const auto known = byTitle.constFind(*title);
            if (known != byTitle.constEnd()) {
                // The first place in the order of looking keeps the entry.
                File &f = result.files[*known];
                if (f.place <= place)
                    continue;
                f.place = place;
                f.identity = *id;
                continue;
            }
            byTitle.insert(*title, result.files.size());
            result.files.push_back(File{*title, EntryRecord::dayOf(*title), place, *id});
        }
    };

    const QByteArray root = QFile::encodeName(journal);
    const Folder top(root);
    if (top.fd < 0)
        return result;
    result.folders.append(QString());
    take(top, EntryPlace::Folder, 0, 0);
    for (const QByteArray &name : top.names) {
        if (stop.load(std::memory_order_relaxed)) {
            result.stopped = true;
            return result;
        }
        const QString shown = QFile::decodeName(name);
        if (const int month = folderNumber(shown, monthMarker, 12)) {
            if (!top.isFolder(name))
                continue;
            const Folder folder(root + '/' + name);
            result.folders.append(shown);
            take(folder, EntryPlace::Month, 0, month);
        } else if (const int year = folderNumber(shown, yearMarker, 9999)) {
            if (!top.isFolder(name))
                continue;
            const Folder yearFolder(root + '/' + name);
            result.folders.append(shown);
            for (const QByteArray &monthName : yearFolder.names) {
                const QString monthShown = QFile::decodeName(monthName);
                const int m = folderNumber(monthShown, monthMarker, 12);
                if (!m || !yearFolder.isFolder(monthName))
                    continue;
                const Folder folder(root + '/' + name + '/' + monthName);
                result.folders.append(shown + u'/' + monthShown);
                take(folder, EntryPlace::YearMonth, year, m);
            }
        }
    }
    return result;
}

} // namespace Quillory
