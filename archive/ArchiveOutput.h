#pragma once

#include "platform/AtomicFile.h"

#include <QByteArrayView>
#include <QString>

namespace Quillory {

class OldArchive;

// The new archive, written beside the old one through the atomic file:
// members in order, the closing byte, then the new archive in the old
// one's place. Dropped without commit(), it leaves nothing behind. Every
// failure throws AppError with the user's message.
class ArchiveOutput final
{
public:
    ArchiveOutput(const QString &archivePath, const QString &archiveName);

    void write(QByteArrayView bytes);
    // `size` bytes of the old archive from `offset`, a part at a time.
    void copy(const OldArchive &old, qint64 offset, qint64 size);

    // Where the next byte goes; going back there later to write a part
    // again (a header whose sizes were not known yet).
    qint64 position();
    void seek(qint64 position);
    // Drops what lies past `size` (a member written again shorter).
    void truncate(qint64 size);

    // The closing byte, and the new archive in the old one's place.
    void commit();
    // After commit(): a symbolic link stood at the archive's name and gave
    // way to the new archive.
    bool replacedLink() const { return m_out.replacedLink(); }

private:
    QString reason(int errorNumber) const;
    void startWriteBack();

    QString m_archiveName;
    AtomicFile m_out;
    qint64 m_writtenBack = 0; // bytes from the start the system was asked to write out
};

} // namespace Quillory
