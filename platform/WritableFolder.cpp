#include "platform/WritableFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace Quillory {

QString WritableFolder::reason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("書き込む権限がありません");
    case EROFS:
        return QStringLiteral("読み取り専用のディスクです");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("フォルダーがありません");
    default:
        return QStringLiteral("書き込めません（%1）").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString WritableFolder::problem(const QString &folder)
{
    // Making a file needs write and search permission on the folder; the
    // system also says no for a read-only mount, for root as for anyone.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
        return QString();
    return reason(errno);
}

} // namespace Quillory
