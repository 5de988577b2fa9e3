#include "platform/AtomicFile.h"

#include <QFileInfo>

#include <cerrno>

#include <unistd.h>

namespace Quillory {

namespace {

// The error number behind a failed call of the file device. Qt keeps only
// its own words; errno still holds the system's reason right after the call.
int errorOf(const QFileDevice &device, int savedErrno)
{
    if (savedErrno != 0)
        return savedErrno;
    return device.error() == QFileDevice::ResourceError ? ENOSPC : EIO;
}

} // namespace

AtomicFile::AtomicFile(const QString &path)
    : m_path(path)
    , m_file(path)
{
    // Writing straight into the old file would destroy it on a failure.
    m_file.setDirectWriteFallback(false);
}

AtomicFile::~AtomicFile()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool AtomicFile::isMarkedReadOnly(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !(info.permissions() & QFileDevice::WriteOwner);
}

bool AtomicFile::fail(int errorNumber, const QString &why)
{
    if (!m_failed) {
        m_failed = true;
        m_errorNumber = errorNumber;
        m_errorString = why;
    }
    if (m_file.isOpen())
        m_file.cancelWriting();
    return false;
}

bool AtomicFile::open()
{
    const QFileInfo info(m_path);
    if (info.exists() && !info.isFile())
        return fail(EISDIR, QStringLiteral("not a regular file"));
    if (isMarkedReadOnly(m_path))
        return fail(EACCES, QStringLiteral("read-only"));
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly)) {
        const int e = errno;
        return fail(errorOf(m_file, e), m_file.errorString());
    }
    return true;
}

QIODevice *AtomicFile::device()
{
    return &m_file;
}

bool AtomicFile::resize(qint64 size)
{
    if (m_failed || !m_file.isOpen())
        return fail(m_errorNumber ? m_errorNumber : EBADF, QStringLiteral("not open"));
    errno = 0;
    if (!m_file.resize(size)) {
        const int e = errno;
        return fail(errorOf(m_file, e), m_file.errorString());
    }
    return true;
}

bool AtomicFile::commit()
{
    if (m_failed || !m_file.isOpen())
        return fail(m_errorNumber ? m_errorNumber : EBADF, QStringLiteral("not open"));
    // A write that failed earlier has already told its caller; it is checked
    // again here so that no caller can commit a file with a gap in it.
    if (m_file.error() != QFileDevice::NoError)
        return fail(errorOf(m_file, 0), m_file.errorString());
    // The last buffered bytes reach the disk here, and here a full disk
    // shows. commit() would flush them too, but rename whatever came of it.
    errno = 0;
    if (!m_file.flush()) {
        const int e = errno;
        return fail(errorOf(m_file, e), m_file.errorString());
    }
    errno = 0;
    if (!m_file.commit()) {
        const int e = errno;
        return fail(errorOf(m_file, e), m_file.errorString());
    }
    return true;
}

void AtomicFile::cancel()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool AtomicFile::write(const QString &path, QByteArrayView bytes, QString *error)
{
    return writeIf(path, bytes, {}, error) == Outcome::Written;
}

AtomicFile::Outcome AtomicFile::writeIf(const QString &path, QByteArrayView bytes,
                                        const std::function<bool()> &stillWanted, QString *error)
{
    AtomicFile file(path);
    bool written = file.open();
    if (written) {
        errno = 0;
        if (file.m_file.write(bytes.data(), bytes.size()) != bytes.size()) {
            const int e = errno;
            file.fail(errorOf(file.m_file, e), file.m_file.errorString());
        }
        if (stillWanted && !file.m_failed) {
            // The slow part (the bytes reaching the disk) comes before the
            // look, so that only the rename is left between the look and
            // the replace.
            errno = 0;
            if (!file.m_file.flush() || ::fsync(file.m_file.handle()) != 0) {
                const int e = errno;
                file.fail(errorOf(file.m_file, e), file.m_file.errorString());
            } else if (!stillWanted()) {
                file.cancel();
                return Outcome::Declined;
            }
        }
        written = file.commit();
    }
    if (!written && error)
        *error = file.errorString();
    return written ? Outcome::Written : Outcome::Failed;
}

} // namespace Quillory
