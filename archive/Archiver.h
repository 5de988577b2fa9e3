#pragma once

#include "archive/MemberPacker.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace Quillory {

class ArchiveOutput;
class OldArchive;

// Carries out an archiver command line such as
//   a -rx Quillory.lzh *.exe *.qix *.ini *.txt
// on the files of a working directory. "a" adds to the archive: a member
// with the same path is replaced, every other member is kept as it is.
// "-rx" takes sub-folders too, with their paths. The new archive is
// written beside the old one and takes its place only when complete.
//
// Members are packed side by side on the machine's cores and written in
// one fixed order, so the archive is the same on any number of cores. A
// file that has not changed since the old archive was written (same path,
// size and time, and its member unpacks to the file's bytes) keeps its
// packed data. Files are read as they are packed, large ones piece by
// piece, so memory stays bounded whatever the journal holds.
//
// Shows nothing itself: progress and the outcome go to the caller. Runs
// on whatever thread calls run(); the progress callback is called on that
// thread only.
class Archiver final
{
public:
    // Code page 932 bytes for a file or folder name, or nothing when the
    // code page cannot hold it (the name is then stored as UTF-8). Called
    // from more than one thread at once.
    using NameEncoder = std::function<std::optional<QByteArray>(QStringView)>;

    struct Progress
    {
        enum class Stage {
            Scanning, // looking for the files to take
            Packing, // writing the new archive
        };
        Stage stage = Stage::Scanning;
        int filesFound = 0; // so far, while scanning
        int membersDone = 0; // members written, old ones kept included
        int membersTotal = 0; // of the new archive
        QString currentFile; // the file being packed, relative to the working directory
        // Within a file large enough to be packed in pieces.
        qint64 fileDoneBytes = 0;
        qint64 fileBytes = 0;
    };
    // Returning false cancels; the old archive then stays as it was.
    using ProgressCallback = std::function<bool(const Progress &)>;

    struct Result
    {
        enum class Status { Done, Cancelled };
        Status status = Status::Done;
        // All empty and `kept` 0 when cancelled.
        QStringList added; // new members (paths relative to the working directory)
        QStringList replaced; // packed again in place of older members
        QStringList reused; // files whose older member was proven unchanged and copied
        int kept = 0; // members of the old archive no file replaced
        // The archive's name as the command gave it, when a symbolic link
        // stood there: the new archive took the link's place and what it
        // pointed to was neither read nor written. Empty otherwise.
        QString replacedLink;
    };

    Archiver(QString workingDirectory, NameEncoder encodeName);

    void setProgressCallback(ProgressCallback callback) { m_progress = std::move(callback); }
    // How many threads pack members side by side; 0 (the default): one for
    // each core. The archive comes out the same for any number.
    void setThreads(int threads) { m_threads = threads; }

    // A command that cannot be carried out throws AppError with the user's
    // message, in Japanese, naming the file and the reason; the old archive
    // is then as it was and nothing is left beside it.
    Result run(const QString &commandLine);
    Result run(const QStringList &words);

private:
    struct Command;
    using Source = MemberPacker::Source;

    static Command parseCommand(const QStringList &words);
    // Nothing when the user cancelled.
    std::optional<QList<Source>> collectSources(const Command &command, const QString &archivePath) const;
    // The paths in the archive's encoding; throws when one does not fit.
    void storePaths(QList<Source> &sources) const;
    Result pack(const OldArchive &old, const QList<Source> &sources, ArchiveOutput &out) const;
    int threads() const;
    bool report(const Progress &progress) const { return !m_progress || m_progress(progress); }

    QString m_workingDirectory;
    NameEncoder m_encodeName;
    ProgressCallback m_progress;
    int m_threads = 0;
};

} // namespace Quillory
