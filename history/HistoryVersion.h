#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

namespace Quillory {

// One kept version of an entry file: its bytes are kept once per content
// (found by hash), and each time they were seen is a version of its own.
struct HistoryVersion
{
    Q_GADGET

public:
    // Who put the version there, as far as the program can tell.
    enum class Who {
        Saved, // this program's window saved it
        Outside, // another program wrote it (found on disk)
        Deleted, // the file was gone; the bytes are its last version
        Restored, // taken back from the history into its file
        Found, // on disk when the history began, writer unknown
    };
    Q_ENUM(Who)

    qint64 id = 0; // stable as long as the version is kept
    QByteArray title; // the entry's title, in code page 932 bytes
    QByteArray path; // the file's path below the journal folder, in the file system's bytes
    QDateTime time; // when it was written or seen (UTC)
    Who who = Who::Outside;
    qint64 size = 0; // bytes of the version
    QByteArray hash; // of the bytes; equal bytes, equal hash

    // The words a person reads for who.
    static QString whoText(Who who);
};

} // namespace Quillory
