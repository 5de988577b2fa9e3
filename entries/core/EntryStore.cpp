/*
 * Finds the file that holds an entry, remembers a fingerprint of its content, and saves only while
 * the disk still matches that memory. load() has to come first, because the date, file name and
 * base it sets decide where look() and save() go. look() compares the disk with the base but
 * changes nothing; adopt() then takes its result over. save() asks unchangedAt() before each
 * replace and makes the bytes it wrote the new base.
 */
#include "entries/core/EntryStore.h"

#include "entries/core/EntryFiles.h"
#include "entries/core/EntryText.h"
#include "entries/core/EntryTitle.h"
#include "platform/AppError.h"
#include "platform/FileMessages.h"

#include <QDateTime>
#include <QFileInfo>

namespace Quillory {

EntryStore::EntryStore(QByteArray title)
    : m_title(std::move(title))
{
}

EntryStore::Loaded EntryStore::load(qint64 maxBytes, QByteArray *bytes)
{
    if (m_title.isEmpty())
        return Loaded::Nothing;
    // The date has to be set before the search: while the month is 0, candidates() gives only the
    // plain place and skips the month and year folders.
    if (const auto date = EntryTitle::toDate(m_title)) {
        m_year = date->year();
        m_month = date->month();
    }
    // Every place has the same file name: one look at it is enough.
    if (EntryTitle::namesFile(m_title) && EntryFiles::isConflictCopy(EntryFiles::plainPath(m_title))) {
        m_fileName = EntryFiles::plainPath(m_title);
        return Loaded::ConflictCopy;
    }
    for (const QString &path : EntryFiles::candidates(m_title, m_year, m_month)) {
        EntryFiles::ReadResult read = EntryFiles::read(path, maxBytes);
        if (read.status == EntryFiles::ReadResult::CannotOpen)
            continue;
        m_fileName = path;
        // Set before the status is checked, so a file that is too large or unreadable still claims
        // the place. It leaves m_base empty, and save() then declines as long as a file exists
        // there.
        m_loaded = true;
        if (read.status == EntryFiles::ReadResult::TooLarge)
            return Loaded::TooLarge;
        if (read.status == EntryFiles::ReadResult::Unreadable)
            return Loaded::Unreadable;
        m_base = FileFingerprint::ofBytes(read.bytes, read.modifiedNs);
        if (bytes)
            *bytes = std::move(read.bytes);
        return Loaded::Text;
    }
    m_fileName = EntryFiles::plainPath(m_title);
    return Loaded::Nothing;
}

bool EntryStore::namesFile() const
{
    return EntryTitle::namesFile(m_title);
}

QStringList EntryStore::watchedPaths() const
{
    if (m_loaded)
        return {m_fileName};
    return EntryFiles::candidates(m_title, m_year, m_month);
}

EntryStore::Disk EntryStore::look(qint64 maxBytes) const
{
    Disk disk;
    for (const QString &path : watchedPaths()) {
        EntryFiles::ReadResult read = EntryFiles::read(path, maxBytes);
        disk.path = path;
        switch (read.status) {
        case EntryFiles::ReadResult::CannotOpen:
            if (m_loaded && m_base)
                disk.kind = Disk::Gone;
            continue;
        case EntryFiles::ReadResult::TooLarge:
        case EntryFiles::ReadResult::Unreadable:
            disk.kind = Disk::Unreadable;
            return disk;
        case EntryFiles::ReadResult::Ok:
            disk.print = FileFingerprint::ofBytes(read.bytes, read.modifiedNs);
            // Without a base there is nothing to match, so a file that can be read counts as
            // Changed.
            if (m_base && m_base->sameContent(*disk.print)) {
                disk.kind = Disk::Same;
                return disk;
            }
            disk.kind = Disk::Changed;
            disk.bytes = std::move(read.bytes);
            return disk;
        }
    }
    // The loop leaves the last place tried in disk.path, for a dated entry without a file the one
    // in the year folder. Nothing was found there, so the entry's own name goes back in.
    if (disk.kind != Disk::Gone)
        disk.path = m_fileName;
    return disk;
}

void EntryStore::adopt(const Disk &disk)
{
    switch (disk.kind) {
    case Disk::Changed:
        m_fileName = disk.path;
        m_loaded = true;
        m_base = disk.print;
        break;
    case Disk::Gone:
        // m_loaded stays set, which keeps the next save() to this one place; with no base,
        // unchangedAt() agrees only while no file exists there.
        m_base.reset();
        break;
    case Disk::Same:
    case Disk::Unreadable:
        break;
    }
}

bool EntryStore::unchangedAt(const QString &path) const
{
    const QFileInfo info(path);
    // A link to nowhere holds no file: it gives way to the entry's file, and
    // where it points stays untouched.
    if (!m_base)
        return !info.exists();
    // A file whose fingerprint cannot be taken counts as changed, so it is not replaced.
    const std::optional<FileFingerprint> now = FileFingerprint::of(path);
    return now && now->sameContent(*m_base);
}

EntryStore::Saved EntryStore::save(QStringView editorText, QByteArray *written, bool *replacedLink)
{
    const QStringList order = EntryFiles::saveOrder(m_year, m_month, m_title, m_fileName, m_loaded);
    if (order.isEmpty() || EntryFiles::isConflictCopy(order.first()))
        throw AppError(FileMessages::cannotCreate(m_fileName));
    // The whole text is encoded before any place is tried, so a character that does not fit leaves
    // the disk untouched.
    const auto bytes = EntryText::toFile(editorText);
    if (!bytes)
        throw AppError(FileMessages::cannotCreate(order.last()));
    for (const QString &path : order) {
        const AtomicFile::Outcome outcome = EntryFiles::writeIf(
            path, *bytes, [this, &path] { return unchangedAt(path); }, replacedLink);
        // Declined ends the save instead of moving on: writing to the next place would leave two
        // files for one entry. Only a place that could not be written passes the turn on, say from
        // 2000年/11月 to 11月 and then to the plain name.
        if (outcome == AtomicFile::Outcome::Declined)
            return Saved::DiskChanged;
        if (outcome == AtomicFile::Outcome::Written) {
            m_fileName = path;
            m_loaded = true;
            // What was written, not what is there a moment later: a file
            // another program puts in its place right after must still
            // show as a change.
            m_base = FileFingerprint::ofBytes(*bytes, QFileInfo(path).lastModified().toMSecsSinceEpoch() * 1000000);
            if (written)
                *written = *bytes;
            return Saved::Written;
        }
    }
    throw AppError(FileMessages::cannotCreate(order.last()));
}

} // namespace Quillory
