#pragma once

#include <QString>

namespace Quillory {

// The words the user sees when a file cannot be opened or created.
namespace FileMessages {

inline QString cannotOpen(const QString &fileName)
{
    return QStringLiteral("ファイル %1 は開けません").arg(fileName);
}

inline QString cannotCreate(const QString &fileName)
{
    return QStringLiteral("ファイル %1 を作成できません").arg(fileName);
}

} // namespace FileMessages

} // namespace Quillory
