#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QObject>
#include <QString>

#include <functional>

#include <sys/stat.h>

class QIODevice;

namespace Quillory {

// Every file the journal keeps is replaced in one step: the new bytes go to
// a temporary file beside the old one (<name>.XXXXXX), which is renamed over
// it only once they are all on disk, and the folder is synced after the
// rename, so that a power cut right after a save finds the new file at the
// name. A crash or a full disk leaves the old file whole and no temporary
// file behind. A write that failed, at any point up to the rename, is
// refused rather than renamed short.
//
// This is the only place in the program that replaces a file, so the rules
// for what stands at the name are here and nowhere else:
// - the name is looked at itself, never through a symbolic link. A link
//   there (to anything, or dangling) is replaced by a regular file with the
//   new bytes; what it pointed to is never opened or changed, and
//   replacedLink() tells the caller, who tells the person. The rename goes
//   over the name, so a hard link's other names keep the old bytes;
// - a folder, a pipe or any other non-file at the name is refused without
//   being opened, as is a file marked read-only;
// - a new file gets mode 0600 whatever the umask; an existing file's mode,
//   owner, group and extended attributes go to the new one (owner and group
//   when the system lets this user give them: root, working on a person's
//   journal). A new file made by root in another user's folder gets that
//   folder's owner and group, so that the person's next run can replace it.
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

    // After a commit: the name was a symbolic link, and is now a file.
    bool replacedLink() const { return m_replacedLink; }

    // The system's error number of the first failure (0 when none was
    // recorded) and Qt's words for it: for the developer, or to be turned
    // into the user's words by the caller.
    int errorNumber() const { return m_errorNumber; }
    QString errorString() const { return m_errorString; }

    // The whole file in one call. Returns false when it could not be
    // replaced; *error then says why (for the developer, not the user:
    // callers word their own message). *replacedLink, when given, says
    // whether a symbolic link at the path gave way to the file.
    static bool write(const QString &path, QByteArrayView bytes, QString *error = nullptr,
                      bool *replacedLink = nullptr);

    // The same, with a last look: once the new bytes are on disk and just
    // before they take the old file's place, stillWanted() is asked whether
    // the old file is still the one to replace (another program may have
    // replaced it meanwhile). When it says no, nothing is replaced.
    enum class Outcome { Written, Failed, Declined };
    Q_ENUM(Outcome)
    static Outcome writeIf(const QString &path, QByteArrayView bytes, const std::function<bool()> &stillWanted,
                           QString *error = nullptr, bool *replacedLink = nullptr);

    // Moves a file to a new name that nothing holds yet (never over a
    // file), and syncs both folders, the new one first, so that a power cut
    // leaves the file under one of its names. False when it was not moved
    // or the move is not known to be on disk.
    static bool move(const QString &from, const QString &to);

    // A file whose owner may not write it is treated as read-only even for
    // root, as a read-only attribute is on the system the journal files come
    // from. Replacing it by rename would otherwise quietly ignore the mark.
    // A symbolic link is never marked: it is replaced, whatever it points to.
    static bool isMarkedReadOnly(const QString &path);

private:
    bool fail(int errorNumber, const QString &why);
    bool failFromDevice(int savedErrno);
    bool takeOver(const struct stat &old);
    bool takeFolderOwner();
    bool copyAttributes(const struct stat &old);
    bool syncToDisk();
    void discard();

    QString m_path;
    QByteArray m_name; // m_path made absolute, as the system spells it
    QByteArray m_temporary; // the new file's name until the rename
    int m_fd = -1;
    QFile m_file;
    bool m_replacedLink = false;
    int m_errorNumber = 0;
    QString m_errorString;
    bool m_failed = false;
};

} // namespace Quillory
