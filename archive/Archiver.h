#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

// Carries out an archiver command line such as
//   a -rx Quillory.lzh *.exe *.qix *.ini *.txt
// on the files of a working directory. "a" adds to the archive: a member
// with the same path is replaced, every other member is kept as it is.
// "-rx" takes sub-folders too, with their paths. The new archive is
// written beside the old one and takes its place only when complete.
// Shows nothing itself: progress and the outcome go to the caller.
class Archiver final
{
public:
    // Code page 932 bytes for a file or folder name, or nothing when the
    // code page cannot hold it (the name is then stored as UTF-8).
    using NameEncoder = std::function<std::optional<QByteArray>(QStringView)>;

    struct Progress
    {
        qint64 doneBytes = 0;
        qint64 totalBytes = 0; // of all files being packed
        QString currentFile; // path relative to the working directory
    };
    // Returning false cancels; the old archive then stays as it was.
    using ProgressCallback = std::function<bool(const Progress &)>;

    struct Result
    {
        enum class Status { Done, Cancelled };
        Status status = Status::Done;
        // Both empty and `kept` 0 when cancelled.
        QStringList added; // new members (paths relative to the working directory)
        QStringList replaced; // members that took the place of older ones
        int kept = 0; // members of the old archive copied unchanged
    };

    Archiver(QString workingDirectory, NameEncoder encodeName);

    void setProgressCallback(ProgressCallback callback) { m_progress = std::move(callback); }

    // A command that cannot be carried out throws AppError with the user's
    // message, in Japanese, naming the file and the reason; the old archive
    // is then as it was and nothing is left beside it.
    Result run(const QString &commandLine);
    Result run(const QStringList &words);

private:
    struct Command;
    struct Source;
    class OldArchive;
    class Packer;

    static Command parseCommand(const QStringList &words);
    QList<Source> collectSources(const Command &command, const QString &archivePath) const;
    // The path in the archive's encoding; throws when it does not fit.
    void storePath(Source &source) const;
    static Result pack(const OldArchive &old, const QList<Source> &sources, Packer &packer);

    QString m_workingDirectory;
    NameEncoder m_encodeName;
    ProgressCallback m_progress;
};
