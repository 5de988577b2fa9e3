#include "archive/ArchiveOutput.h"

#include "archive/FileFailure.h"
#include "archive/OldArchive.h"
#include "platform/AppError.h"

#include <QFileDevice>

#include <algorithm>
#include <memory>

#ifdef Q_OS_LINUX
#include <fcntl.h>

namespace Quillory {

#endif

namespace {

const QString CannotReadArchive = QStringLiteral(u"書庫 %1 を読めません: %2");
const QString CannotWriteArchive = QStringLiteral(u"書庫 %1 を書き込めません: %2");

constexpr qint64 CopyPart = qint64(256) << 10;
// Written bytes are handed to the disk every this many.
constexpr qint64 WriteBackEvery = qint64(4) << 20;

} // namespace

ArchiveOutput::ArchiveOutput(const QString &archivePath, const QString &archiveName)
    : m_archiveName(archiveName)
    , m_out(archivePath)
{
    FileFailure::check([this] { return m_out.open(); }, CannotWriteArchive, m_archiveName,
                       [this](int errorNumber) { return reason(errorNumber); });
}

// The atomic file keeps the number and words of its own first failure;
// a failed write of the device leaves errno.
QString ArchiveOutput::reason(int errorNumber) const
{
    if (m_out.errorNumber() != 0)
        return FileFailure::reason(m_out.errorNumber(), m_out.errorString());
    if (const auto *device = qobject_cast<const QFileDevice *>(const_cast<AtomicFile &>(m_out).device()))
        return FileFailure::reason(*device, errorNumber);
    return FileFailure::reason(errorNumber, qt_error_string(errorNumber));
}

void ArchiveOutput::write(QByteArrayView bytes)
{
    FileFailure::check(
        [&] {
            QIODevice *device = m_out.device();
            return device->write(bytes.data(), bytes.size()) == bytes.size();
        },
        CannotWriteArchive, m_archiveName, [this](int errorNumber) { return reason(errorNumber); });
    if (m_out.device()->pos() - m_writtenBack >= WriteBackEvery)
        startWriteBack();
}

// The commit waits until every byte is on the disk: bytes sent on their
// way as the archive grows are no longer waited for then (most of the
// commit's wait). The system is only asked to start; a failure of its own
// shows in the commit. A failed flush is a failed write.
void ArchiveOutput::startWriteBack()
{
#ifdef Q_OS_LINUX
    auto *device = qobject_cast<QFileDevice *>(m_out.device());
    if (!device)
        return;
    FileFailure::check([&] { return device->flush(); }, CannotWriteArchive, m_archiveName,
                       [this](int errorNumber) { return reason(errorNumber); });
    const qint64 end = device->pos();
    if (end > m_writtenBack)
        ::sync_file_range(device->handle(), m_writtenBack, end - m_writtenBack, SYNC_FILE_RANGE_WRITE);
    m_writtenBack = end;
#else
    m_writtenBack = m_out.device()->pos();
#endif
}

void ArchiveOutput::copy(const OldArchive &old, qint64 offset, qint64 size)
{
    const std::unique_ptr<char[]> part(new char[std::size_t(std::min(size, CopyPart))]);
    for (qint64 done = 0; done < size;) {
        const qint64 n = std::min(size - done, CopyPart);
        FileFailure::check([&] { return old.read(offset + done, part.get(), n); }, CannotReadArchive, m_archiveName,
                           [](int errorNumber) {
                               // shorter than it was when the run began
                               return errorNumber == 0 ? QStringLiteral(u"ほかのプログラムが書庫を短くしました")
                                                       : FileFailure::reason(errorNumber, qt_error_string(errorNumber));
                           });
        write(QByteArrayView(part.get(), n));
        done += n;
    }
}

qint64 ArchiveOutput::position()
{
    return m_out.device()->pos();
}

void ArchiveOutput::seek(qint64 position)
{
    FileFailure::check([&] { return m_out.device()->seek(position); }, CannotWriteArchive, m_archiveName,
                       [this](int errorNumber) { return reason(errorNumber); });
}

void ArchiveOutput::truncate(qint64 size)
{
    FileFailure::check([&] { return m_out.resize(size); }, CannotWriteArchive, m_archiveName,
                       [this](int errorNumber) { return reason(errorNumber); });
}

void ArchiveOutput::commit()
{
    write(QByteArrayView("\0", 1));
    FileFailure::check([this] { return m_out.commit(); }, CannotWriteArchive, m_archiveName,
                       [this](int errorNumber) { return reason(errorNumber); });
}

} // namespace Quillory
