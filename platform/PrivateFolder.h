#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

class QFile;

namespace Quillory {

// The program's own folders outside the journal (the state, cache and
// runtime folders and everything below them) hold the journal's text: the
// search cache, recovery copies, the lock. They are the person's alone,
// whatever the umask, and one that another user could have made, swapped
// for a link or written into is never used. Every folder the program keeps
// there is made or checked here.
namespace PrivateFolder {
Q_NAMESPACE

enum class Problem {
    None,
    Missing, // check() only: nothing there yet
    CannotCreate,
    NotAFolder,
    Link,
    OtherOwner,
    OpenToOthers, // another user may write into it or into the folder holding it
};
Q_ENUM_NS(Problem)

struct Outcome
{
    Problem problem = Problem::None;
    QString path; // the folder the problem is about
    uid_t owner = 0; // its owner, for OtherOwner

    bool usable() const { return problem == Problem::None; }
    // Something is there that must not be used, as opposed to nothing.
    bool refused() const
    {
        return problem != Problem::None && problem != Problem::Missing && problem != Problem::CannotCreate;
    }
};

// Makes folder (and what is missing above it, each 0700) or checks what is
// there. root is the program's own top folder (".../quillory"); folder is
// root or below it, and when it is not, folder alone counts as the
// program's own. Each of the program's own folders must be a folder, not
// a link, and the effective user's; one that is ours but open to others is
// tightened to 0700 with what it holds (files 0600). The folder that holds
// root must not be writable by others unless it is sticky (/tmp) or ours.
Outcome ensure(const QString &folder, const QString &root);
// The same without making anything: Missing when a folder is not there.
Outcome check(const QString &folder, const QString &root);

// Whether path is a folder of the effective user's that no one else can
// enter (0700 or tighter), itself and not through a link.
bool isPrivate(const QString &path);

// Opens a regular file of these folders for reading; false when it is
// missing, a link (which is never followed) or anything but a file.
bool openForReading(QFile &file, const QString &path);

// The user's name for uid, or its number when it has none.
QString userName(uid_t uid);

// Why the folder is not used, in the user's words, without a closing full
// stop. Empty for an outcome without a problem.
QString message(const Outcome &outcome);

} // namespace PrivateFolder

} // namespace Quillory
