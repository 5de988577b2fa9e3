#include "EntryStore.h"

#include "AppError.h"
#include "EntryFiles.h"
#include "EntryText.h"
#include "EntryTitle.h"
#include "FileMessages.h"

EntryStore::EntryStore(QByteArray title)
    : m_title(std::move(title))
{
}

EntryStore::Loaded EntryStore::load(qint64 maxBytes, QByteArray *bytes)
{
    if (m_title.isEmpty())
        return Loaded::Nothing;
    if (const auto date = EntryTitle::toDate(m_title)) {
        m_year = date->year();
        m_month = date->month();
    }
    for (const QString &path : EntryFiles::candidates(m_title, m_year, m_month)) {
        EntryFiles::ReadResult read = EntryFiles::read(path, maxBytes);
        if (read.status == EntryFiles::ReadResult::CannotOpen)
            continue;
        m_fileName = path;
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

void EntryStore::save(QStringView editorText)
{
    const QStringList order = EntryFiles::saveOrder(m_year, m_month, m_title, m_fileName, m_loaded);
    if (order.isEmpty())
        throw AppError(FileMessages::cannotCreate(m_fileName));
    const auto bytes = EntryText::toFile(editorText);
    if (!bytes)
        throw AppError(FileMessages::cannotCreate(order.last()));
    for (const QString &path : order) {
        if (EntryFiles::write(path, *bytes)) {
            m_base = FileFingerprint::of(path);
            return;
        }
    }
    throw AppError(FileMessages::cannotCreate(order.last()));
}
