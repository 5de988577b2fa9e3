/*
 * Lists the members of the archive a run starts from, then hands out their bytes. The constructor
 * opens the file and walks it header by header, stepping over the packed data; a missing archive
 * or a link leaves the list empty and the file closed. Later reads go through read(), which either
 * takes small ranges from a few cached parts or goes straight to the file. The list is filled
 * before the constructor returns, so afterwards only the cache changes, and a mutex guards it.
 * Damage found in the walk throws, while a failed later read is only reported to the caller.
 */
#include "archive/OldArchive.h"

#include "archive/FileFailure.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace Quillory {

namespace {

const QString CannotReadArchive = QStringLiteral(u"書庫 %1 を読めません: %2");
const QString CannotWriteArchive = QStringLiteral(u"書庫 %1 を書き込めません: %2");

// `offset` is where the broken header starts in the archive. None shares the general message with
// Malformed, so every value yields a text.
QString describe(LhaHeader::Problem problem, qint64 offset)
{
    const QString at = QString::number(offset);
    switch (problem) {
    case LhaHeader::Problem::Truncated:
        return QStringLiteral(u"%1 バイト目の書庫メンバーが途中で切れています").arg(at);
    case LhaHeader::Problem::BadChecksum:
        return QStringLiteral(u"%1 バイト目のヘッダーのチェックサムが合いません").arg(at);
    case LhaHeader::Problem::UnsupportedLevel:
        return QStringLiteral(u"%1 バイト目のヘッダーは対応していない形式です").arg(at);
    case LhaHeader::Problem::Malformed:
    case LhaHeader::Problem::None:
        break;
    }
    return QStringLiteral(u"%1 バイト目のヘッダーが正しくありません").arg(at);
}

} // namespace

OldArchive::OldArchive(const QString &path, const QString &name)
{
    const QFileInfo info(path);
    // What a link at the archive's name points to is never read: the new
    // archive takes the link's place (see AtomicFile), and starts empty.
    if (!info.exists() || info.isSymLink())
        return;
    if (!info.isFile())
        throw AppError(CannotWriteArchive.arg(name, QStringLiteral(u"ファイルではありません")));
    if (AtomicFile::isMarkedReadOnly(path))
        throw AppError(CannotWriteArchive.arg(name, QStringLiteral(u"読み取り専用です")));
    FileFailure::check([&] { return m_file.open(path); }, CannotReadArchive, name,
                       [](int errorNumber) { return FileFailure::reason(errorNumber, qt_error_string(errorNumber)); });
    readMembers(name);
}

void OldArchive::readMembers(const QString &name)
{
    // Headers are read through a window of the file that moves on as the
    // walk does; it holds every header the reader takes whole.
    const qint64 size = m_file.size();
    QByteArray window;
    qint64 windowAt = 0;
    qint64 offset = 0;
    // Refills the window only when the bytes wanted at `offset` are not all in it. Each refill
    // starts at `offset` and asks for at least two header spans, so a run of small members can
    // share one read.
    auto ensure = [&](qint64 needed) {
        if (offset >= windowAt && offset + needed <= windowAt + window.size())
            return;
        window.resize(qsizetype(std::max(needed, 2 * LhaHeader::MaxHeaderSpan)));
        FileFailure::check(
            [&] {
                const qint64 got = m_file.readAt(offset, window.data(), window.size());
                if (got < 0)
                    return false;
                window.truncate(qsizetype(got));
                return true;
            },
            CannotReadArchive, name,
            [](int errorNumber) { return FileFailure::reason(errorNumber, qt_error_string(errorNumber)); });
        // Set even when the read came up short: the window then starts exactly at `offset`, which
        // keeps the slice below within bounds, if perhaps empty.
        windowAt = offset;
    };
    for (;;) {
        if (offset >= size)
            break;
        const qint64 span = std::min(size - offset, LhaHeader::MaxHeaderSpan);
        ensure(span);
        const QByteArrayView view = QByteArrayView(window).sliced(offset - windowAt);
        if (view.isEmpty() || view.front() == '\0')
            break; // the closing zero byte (or a file shortened meanwhile)
        LhaHeader::Problem problem = LhaHeader::Problem::None;
        std::optional<LhaMember> member =
            LhaHeader::read(view.first(std::min<qint64>(view.size(), span)), offset, size - offset, &problem);
        if (!member) {
            throw AppError(QStringLiteral(u"書庫 %1 が壊れているため、ファイルを追加できません: %2")
                               .arg(name, describe(problem, offset)));
        }
        // `totalSize` spans header and packed data, so this lands on the next header without
        // reading the data. It must come before the move below.
        offset += member->totalSize;
        m_members.append(std::move(*member));
    }
}

// Parts are replaced in turn, whatever was used last: with three slots, the fourth part read takes
// the place of the first. A reader still copying from a replaced part keeps it alive through its
// shared pointer. A failed read is not cached, so the next call tries again.
std::shared_ptr<const QByteArray> OldArchive::part(qint64 index) const
{
    const std::lock_guard<std::mutex> guard(m_partsLock);
    for (const Part &kept : m_parts) {
        if (kept.index == index)
            return kept.bytes;
    }
    // Read while holding the lock: the next reader wants the same part.
    auto bytes = std::make_shared<QByteArray>(qsizetype(PartBytes), Qt::Uninitialized);
    const qint64 got = m_file.readAt(index * PartBytes, bytes->data(), PartBytes);
    if (got < 0)
        return nullptr;
    bytes->truncate(qsizetype(got));
    m_parts[std::size_t(m_nextPart)] = {index, bytes};
    m_nextPart = (m_nextPart + 1) % KeptParts;
    return bytes;
}

bool OldArchive::read(qint64 offset, char *into, qint64 size) const
{
    const qint64 index = offset / PartBytes;
    // Goes past the cache for more than 256 KiB, or when the range crosses into another part: 10
    // bytes from 1048570 end at 1048579, which is in part 1 while `index` is 0.
    if (size > PartBytes / 4 || (offset + size - 1) / PartBytes != index)
        return m_file.readExactly(offset, into, size);
    const std::shared_ptr<const QByteArray> bytes = part(index);
    if (!bytes)
        return false;
    const qint64 at = offset - index * PartBytes;
    // A part can be shorter than PartBytes, at the end of the file, so the range is checked
    // against the bytes really held.
    if (at + size > bytes->size()) {
        errno = 0; // the file is shorter
        return false;
    }
    std::memcpy(into, bytes->constData() + at, std::size_t(size));
    return true;
}

std::optional<QByteArray> OldArchive::dataOf(const LhaMember &member) const
{
    QByteArray data(qsizetype(member.packedSize), Qt::Uninitialized);
    if (!read(dataOffset(member), data.data(), data.size()))
        return std::nullopt;
    return data;
}

} // namespace Quillory
