#pragma once

#include "entries/core/KeptVersion.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace Quillory {

class RecoveryStore;

// The other versions of entries that lie beside them in the journal's
// folders or in the program's recovery store, found again whenever asked:
// nothing is remembered apart from the files themselves, so what another
// program or the person did to them is always what is shown.
namespace KeptVersions {

// The versions of one entry, newest first. The journal folder is the
// working directory; year and month as the entry's document knows them
// (0 when the title is no date).
QList<KeptVersion> forEntry(const RecoveryStore &store, QByteArrayView title, int year, int month);

// Every version of every entry of the journal, newest first: the copies in
// the journal folder and in its M月 and Y年/M月 folders (by the one walk
// rule: no links, no dot-folders), and the recovery store's.
QList<KeptVersion> all(const RecoveryStore &store);

// The entry a file beside it is a version of: the entry's file name with
// what the sync tool or this program added taken out, or nothing when the
// name is no such copy's ("2000年11月20日 (ディスク上の版 2026-12-15
// 10.30.00).TXT" and "2000年11月20日.sync-conflict-20261215-103000-ABC.TXT"
// both give "2000年11月20日").
std::optional<QString> entryOf(const QString &fileName);

// The text the version holds, as the entry window would show it; nothing
// when it can no longer be read (gone, damaged, too large).
std::optional<QString> text(const KeptVersion &version);

// What the version is, in a few words for a list: 「ディスク上の版」,
// 「同期ツールの競合コピー」, 「前回の未保存の文章」, 「破棄した復元用コピー」.
QString kindName(KeptVersion::Kind kind);
// One line naming the version: what it is and when it was made.
QString describe(const KeptVersion &version);

} // namespace KeptVersions

} // namespace Quillory
