/*
 * Turns a system error number into the Japanese reason shown to the user, with the system's own
 * text for numbers not worded here.
 */
#include "archive/FileFailure.h"

#include <QFileDevice>

#include <cerrno>

namespace Quillory {

QString FileFailure::reason(int errorNumber, const QString &systemText)
{
    switch (errorNumber) {
    case ENOENT:
        return QStringLiteral(u"ファイルが見つかりません");
    case EACCES:
    case EPERM:
        return QStringLiteral(u"アクセスが許可されていません");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral(u"ディスクの空き容量が足りません");
    case EROFS:
        return QStringLiteral(u"読み取り専用のディスクです");
    case EISDIR:
        return QStringLiteral(u"フォルダーです");
    case EIO:
        return QStringLiteral(u"ディスクの読み書きでエラーが起きました");
    default:
        break;
    }
    // Number 0 ends here too, so a failure without errno still gets a text.
    if (systemText.isEmpty())
        return QStringLiteral(u"原因不明のエラーです");
    return systemText;
}

// The device's state outranks errorNumber: a resource error with number 0 still reads as a full
// disk.
QString FileFailure::reason(const QFileDevice &device, int errorNumber)
{
    // Qt marks a full disk as a resource error.
    if (device.error() == QFileDevice::ResourceError)
        return reason(ENOSPC, device.errorString());
    return reason(errorNumber, device.errorString());
}

} // namespace Quillory
