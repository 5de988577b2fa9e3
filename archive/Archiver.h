#pragma once

#include <QByteArray>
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
        enum class Status { Done, Failed, Cancelled };
        Status status = Status::Done;
        // For the user, in Japanese, naming the file and the reason;
        // empty when done.
        QString message;
        QStringList added; // new members (paths relative to the working directory)
        QStringList replaced; // members that took the place of older ones
        int kept = 0; // members of the old archive copied unchanged

        bool ok() const { return status == Status::Done; }
    };

    Archiver(QString workingDirectory, NameEncoder encodeName);

    void setProgressCallback(ProgressCallback callback) { m_progress = std::move(callback); }

    Result run(const QString &commandLine);
    Result run(const QStringList &words);

private:
    QString m_workingDirectory;
    NameEncoder m_encodeName;
    ProgressCallback m_progress;
};
