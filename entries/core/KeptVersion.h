#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace Quillory {

// Another version of an entry that the program keeps or found kept, so that
// nothing two versions meet over is lost: a copy kept beside the entry, a
// sync tool's conflict file, the unsaved text an earlier run left for the
// person to decide on later, or a recovery copy the person discarded (kept
// for a week). Where it lies is the program's business alone: a person
// is shown what it is and when it was made, never the path.
struct KeptVersion
{
    enum class Kind {
        SideCopy, // beside the entry, kept by this program ("ディスク上の版 …")
        ConflictCopy, // beside the entry, left by a sync tool
        LeftForLater, // an earlier run's unsaved text, not decided on yet
        Discarded, // a recovery copy discarded or set aside, kept for a week
    };
    Kind kind = Kind::SideCopy;
    QByteArray title; // the entry it is a version of, code page 932
    QDateTime when; // when it was made, local time
    qint64 bytes = 0;
    QString path; // the file that holds it; never shown
    // For a discarded copy: when it goes for good.
    QDateTime keptUntil;

    friend bool operator==(const KeptVersion &, const KeptVersion &) = default;
};

} // namespace Quillory
