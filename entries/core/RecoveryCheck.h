#pragma once

#include "entries/core/RecoveryStore.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Quillory {

// What the recovery copies left by an earlier run hold that the journal
// does not: the ones to offer the person on the next start.
namespace RecoveryCheck {

struct Offer
{
    QString copyPath;
    RecoveryCopy copy;
    QString diskFile; // where the entry is on disk now (or would be made)
    std::optional<QByteArray> diskBytes; // nothing when no file holds the entry
    // The file changed after the copy's window read it (or appeared,
    // or went): a restore must not simply replace it.
    bool diskChangedSince = false;
};

// Every readable copy of this journal whose text differs from what the
// entry's file holds now. A copy whose text the file already holds is
// removed, silently: nothing would be lost. Damaged copies are left
// where they are and not offered.
QList<Offer> pending(const RecoveryStore &store);

} // namespace RecoveryCheck

} // namespace Quillory
