#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QSaveFile>
#include <QString>

#include <functional>

class QIODevice;

namespace Quillory {

// Every file the journal keeps is replaced in one step: the new bytes go to
// a temporary file beside the old one, which is renamed over it only once
// they are all on disk. A crash or a full disk leaves the old file whole and
// no temporary file behind.
//
// This is the only place in the program that replaces a file. Qt 6.4's
// QSaveFile::commit() flushes its buffer without looking at the outcome and
// renames a short file over the old one when that last write failed (full
// disk, file size limit); commit() here refuses instead.
class AtomicFile final
{
    Q_GADGET

public:
    // Writes to path once open() succeeded.
    explicit AtomicFile(const QString &path);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // False when the file may not or cannot be replaced: a folder or other
    // non-file at the path, a file marked read-only, a missing folder.
    bool open();
    // Where the new bytes go. A failed write returns -1; errorNumber() then
    // says why.
    QIODevice *device();
    // Cuts the new bytes at `size`, for a writer that went back and wrote a
    // part again shorter. False when it failed; errorNumber() says why.
    bool resize(qint64 size);
    // Puts the new file in place of the old one. False when any byte did
    // not reach the disk; the old file is then left as it was.
    bool commit();
    // Throws the new bytes away; the old file stays.
    void cancel();

    // The system's error number of the first failure (0 when none was
    // recorded) and Qt's words for it: for the developer, or to be turned
    // into the user's words by the caller.
    int errorNumber() const { return m_errorNumber; }
    QString errorString() const { return m_errorString; }

    // The whole file in one call. Returns false when it could not be
    // replaced; *error then says why (for the developer, not the user:
    // callers word their own message).
    static bool write(const QString &path, QByteArrayView bytes, QString *error = nullptr);

    // The same, with a last look: once the new bytes are on disk and just
    // before they take the old file's place, stillWanted() is asked whether
    // the old file is still the one to replace (another program may have
    // replaced it meanwhile). When it says no, nothing is replaced.
    enum class Outcome { Written, Failed, Declined };
    Q_ENUM(Outcome)
    static Outcome writeIf(const QString &path, QByteArrayView bytes, const std::function<bool()> &stillWanted,
                           QString *error = nullptr);

    // A file whose owner may not write it is treated as read-only even for
    // root, as a read-only attribute is on the system the journal files come
    // from. Replacing it by rename would otherwise quietly ignore the mark.
    static bool isMarkedReadOnly(const QString &path);

private:
    bool fail(int errorNumber, const QString &why);

    QString m_path;
    QSaveFile m_file;
    int m_errorNumber = 0;
    QString m_errorString;
    bool m_failed = false;
};

} // namespace Quillory
