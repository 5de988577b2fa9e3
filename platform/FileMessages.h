#pragma once

#include <QString>

namespace Quillory {

// The words the user sees when a file cannot be opened or created, or was
// written otherwise than asked.
namespace FileMessages {

inline QString cannotOpen(const QString &fileName)
{
    return QStringLiteral("ファイル %1 は開けません").arg(fileName);
}

inline QString cannotCreate(const QString &fileName)
{
    return QStringLiteral("ファイル %1 を作成できません").arg(fileName);
}

// A symbolic link stood where the file was written: the link gave way to
// the file, and what it pointed to was left as it was.
inline QString linkReplaced(const QString &fileName)
{
    return QStringLiteral("%1 はシンボリックリンクでした。リンク先には書き込まず、リンクをファイルに置き換えました")
        .arg(fileName);
}

} // namespace FileMessages

} // namespace Quillory
