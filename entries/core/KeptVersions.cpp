/*
 * Finds the other versions of entries afresh on each call and turns them into KeptVersion values.
 * forEntry and all gather from the journal folders through besideEntry and from the recovery store
 * through fromStore, then sort by time; forEntry looks only in the folders where the entry's file
 * may lie, all walks the month and year folders too. The kind set while gathering later decides
 * how text reads the file and how describe names it. Journal paths are relative, so the working
 * directory must stay the same between listing and reading.
 */
#include "entries/core/KeptVersions.h"

#include "entries/core/EntryFiles.h"
#include "entries/core/EntryText.h"
#include "entries/core/EntryTitle.h"
#include "entries/core/RecoveryStore.h"
#include "platform/Cp932.h"
#include "platform/FolderWalk.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace Quillory {

namespace {

const QString Suffix = QStringLiteral(".txt");

// A copy beside an entry in folder (relative to the journal, "" for the
// journal folder itself), when the name is one.
std::optional<KeptVersion> besideEntry(const QString &folder, const QString &fileName)
{
    const std::optional<QString> entry = KeptVersions::entryOf(fileName);
    if (!entry)
        return std::nullopt;
    // A name that code page 932 cannot hold, or that namesFile refuses, gives no usable title, so
    // the file is passed over.
    const std::optional<QByteArray> title = Cp932::encode(*entry);
    if (!title || !EntryTitle::namesFile(*title))
        return std::nullopt;
    const QString path = folder.isEmpty() ? fileName : folder + u'/' + fileName;
    const QFileInfo info(path);
    // isFile follows links, so a link to a file has to be ruled out by itself.
    if (!info.isFile() || info.isSymLink())
        return std::nullopt;
    // Only this program's copies name the time they were made; a sync
    // tool's names say less (a day at most), so its file's time stands
    // for it.
    const std::optional<QDateTime> made = EntryFiles::sideCopyTime(fileName);
    KeptVersion version;
    version.kind = made ? KeptVersion::Kind::SideCopy : KeptVersion::Kind::ConflictCopy;
    version.title = *title;
    // The kind rests on sideCopyTime recognising the name, the time on its result being valid: a
    // side copy with an invalid time stays a side copy but takes the file's modification time.
    version.when = made && made->isValid() ? *made : info.lastModified();
    version.bytes = info.size();
    version.path = path;
    return version;
}

// The recovery store's copies as versions: the copies left for later and
// the discarded ones, for the entries `wanted` picks.
template<typename Wanted>
void fromStore(const QList<RecoveryStore::Stored> &left, const QList<RecoveryStore::Stored> &discarded,
               const Wanted &wanted, QList<KeptVersion> &into)
{
    for (const RecoveryStore::Stored &stored : left) {
        // This run's own copies follow open windows: they are the windows'
        // unsaved text, not another version.
        if (!stored.copy || RecoveryStore::isThisRun(stored.path) || !wanted(stored.copy->title))
            continue;
        // The braces fill KeptVersion in the order its fields are declared, so moving a field
        // there changes what lands where. The empty last value keeps describe from naming an end
        // date.
        into.append({KeptVersion::Kind::LeftForLater, stored.copy->title, stored.copy->written.toLocalTime(),
                     QFileInfo(stored.path).size(), stored.path, QDateTime()});
    }
    for (const RecoveryStore::Stored &stored : discarded) {
        if (!stored.copy || !wanted(stored.copy->title))
            continue;
        // Counted from the moment of discarding, while the version's own time stays that of the
        // writing.
        const QDateTime until =
            RecoveryStore::discardedAt(stored.path).addDays(RecoveryStore::KeepDiscardedDays).toLocalTime();
        into.append({KeptVersion::Kind::Discarded, stored.copy->title, stored.copy->written.toLocalTime(),
                     QFileInfo(stored.path).size(), stored.path, until});
    }
}

void newestFirst(QList<KeptVersion> &versions)
{
    // Equal times keep the order of gathering: copies beside the entry, then those left for later,
    // then discarded ones.
    std::stable_sort(versions.begin(), versions.end(),
                     [](const KeptVersion &a, const KeptVersion &b) { return a.when > b.when; });
}

} // namespace

std::optional<QString> KeptVersions::entryOf(const QString &fileName)
{
    if (!fileName.endsWith(Suffix, Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype mark = EntryFiles::conflictMark(fileName);
    // A mark at 0 would leave an empty entry name. For
    // 2000年11月20日.sync-conflict-20261215-103000-ABC.TXT the mark is 11, and the first 11
    // characters are the entry's name.
    if (mark <= 0)
        return std::nullopt;
    return fileName.first(mark);
}

QList<KeptVersion> KeptVersions::forEntry(const RecoveryStore &store, QByteArrayView title, int year, int month)
{
    QList<KeptVersion> found;
    const QString entry = Cp932::decode(title);
    const QByteArray entryBytes = entry.toUtf8();
    QSet<QString> folders;
    for (const QString &candidate : EntryFiles::candidates(title, year, month)) {
        const qsizetype cut = candidate.lastIndexOf(u'/');
        const QString folder = cut < 0 ? QString() : candidate.first(cut);
        // Candidates can share a folder, and walking it twice would list its copies twice.
        if (folders.contains(folder))
            continue;
        folders.insert(folder);
        const FolderWalk walk(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder));
        for (const FolderWalk::Entry &file : walk.entries()) {
            // Names are compared first as bytes: a folder of ten thousand
            // days holds a handful of copies.
            if (file.kind != FolderWalk::Kind::File || !file.name.startsWith(entryBytes)
                || !FolderWalk::isUtf8(file.name))
                continue;
            const QString name = QString::fromUtf8(file.name);
            // The prefix test also lets longer names through: for an entry named 旅, a copy of 旅行
            // passes it and is dropped here. A name without a mark is dropped too, as an empty
            // optional equals no string.
            if (KeptVersions::entryOf(name) != entry)
                continue;
            if (std::optional<KeptVersion> version = besideEntry(folder, name))
                found.append(std::move(*version));
        }
    }
    const QByteArray wantedTitle = title.toByteArray();
    fromStore(
        store.listOf(wantedTitle), store.listDiscardedOf(wantedTitle),
        [&](const QByteArray &t) { return t == wantedTitle; }, found);
    newestFirst(found);
    return found;
}

QList<KeptVersion> KeptVersions::all(const RecoveryStore &store)
{
    QList<KeptVersion> found;
    const QString monthMarker = Cp932::decode(EntryTitle::monthMarker());
    const QString yearMarker = Cp932::decode(EntryTitle::yearMarker());
    // The folder argument has to be the path of the folder walked, since besideEntry builds each
    // file's path from it and not from the walk.
    auto take = [&found](const FolderWalk &walk, const QString &folder) {
        for (const FolderWalk::Entry &file : walk.entries()) {
            if (file.kind != FolderWalk::Kind::File || !FolderWalk::isUtf8(file.name))
                continue;
            if (std::optional<KeptVersion> version = besideEntry(folder, QString::fromUtf8(file.name)))
                found.append(std::move(*version));
        }
    };
    const FolderWalk top(QByteArrayLiteral("."));
    take(top, QString());
    for (const FolderWalk::Entry &entry : top.entries()) {
        if (entry.kind != FolderWalk::Kind::Folder || !FolderWalk::isUtf8(entry.name))
            continue;
        const QString name = QString::fromUtf8(entry.name);
        // A month folder is taken at the top level, as 11月, and inside a year, as 2000年/11月. Files
        // lying directly in a year folder are not gathered.
        if (EntryFiles::folderNumber(name, monthMarker, 12)) {
            take(FolderWalk(top, entry.name), name);
        } else if (EntryFiles::folderNumber(name, yearMarker, 9999)) {
            const FolderWalk year(top, entry.name);
            for (const FolderWalk::Entry &month : year.entries()) {
                const QString monthName = QString::fromUtf8(month.name);
                if (month.kind == FolderWalk::Kind::Folder && FolderWalk::isUtf8(month.name)
                    && EntryFiles::folderNumber(monthName, monthMarker, 12))
                    take(FolderWalk(year, month.name), name + u'/' + monthName);
            }
        }
    }
    fromStore(
        store.list(), store.listDiscarded(), [](const QByteArray &) { return true; }, found);
    newestFirst(found);
    return found;
}

std::optional<QString> KeptVersions::text(const KeptVersion &version)
{
    // Copies beside an entry are read as entry files, under the size limit and through EntryText;
    // the store's files go through RecoveryStore, whose copy already holds the text.
    switch (version.kind) {
    case KeptVersion::Kind::SideCopy:
    case KeptVersion::Kind::ConflictCopy: {
        const EntryFiles::ReadResult read = EntryFiles::read(version.path, EntryFiles::MaxEditableBytes);
        if (read.status != EntryFiles::ReadResult::Ok)
            return std::nullopt;
        return EntryText::fromFile(read.bytes).text;
    }
    case KeptVersion::Kind::LeftForLater:
    case KeptVersion::Kind::Discarded:
        if (const std::optional<RecoveryCopy> copy = RecoveryStore::read(version.path))
            return copy->text;
        return std::nullopt;
    }
    return std::nullopt;
}

QString KeptVersions::kindName(KeptVersion::Kind kind)
{
    switch (kind) {
    case KeptVersion::Kind::SideCopy:
        return QStringLiteral(u"ディスク上の版");
    case KeptVersion::Kind::ConflictCopy:
        return QStringLiteral(u"同期ツールの競合コピー");
    case KeptVersion::Kind::LeftForLater:
        return QStringLiteral(u"前回の未保存の文章");
    case KeptVersion::Kind::Discarded:
        return QStringLiteral(u"破棄した復元用コピー");
    }
    return QString();
}

QString KeptVersions::describe(const KeptVersion &version)
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // Seconds are left out: a copy made at 10:30:45 on 15 December 2026 reads ディスク上の版（2026年12月15日
    // 10:30）, and two of a kind made in one minute look alike.
    QString line =
        QStringLiteral(u"%1（%2）")
            .arg(kindName(version.kind), japanese.toString(version.when, QStringLiteral("yyyy年M月d日 H:mm")));
    if (version.kind == KeptVersion::Kind::Discarded && version.keptUntil.isValid())
        line += QStringLiteral(u"　%1まで保存").arg(japanese.toString(version.keptUntil, QStringLiteral("M月d日")));
    return line;
}

} // namespace Quillory
