#pragma once

#include <QString>

// The words the user sees when a file cannot be opened or created.
class FileMessages final
{
public:
    FileMessages() = delete;

    static QString cannotOpen(const QString &fileName)
    {
        return QStringLiteral("ファイル %1 は開けません").arg(fileName);
    }

    static QString cannotCreate(const QString &fileName)
    {
        return QStringLiteral("ファイル %1 を作成できません").arg(fileName);
    }
};
