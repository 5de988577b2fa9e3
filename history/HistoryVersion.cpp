/*
 * Turns a version's origin into fixed Japanese wording, with no translation lookup.
 */
#include "history/HistoryVersion.h"

namespace Quillory {

QString HistoryVersion::whoText(Who who)
{
    switch (who) {
    case Who::Saved:
        return QStringLiteral("この画面で保存");
    case Who::Outside:
        return QStringLiteral("ほかのプログラム");
    case Who::Deleted:
        return QStringLiteral("削除された");
    case Who::Restored:
        return QStringLiteral("復元");
    case Who::Found:
        return QStringLiteral("履歴を始めたときの版");
    }
    // Reached only when who holds none of the enumerators; the caller then gets a null string.
    return QString();
}

} // namespace Quillory
