/*
 * Encodes a path in one piece, so a single character outside code page 932 turns all of it into
 * UTF-8.
 */
#include "tests/support/Cp932Name.h"

#include "platform/Cp932.h"

namespace Quillory {

std::optional<QByteArray> Cp932Name::encode(QStringView name)
{
    return Cp932::encode(name);
}

QByteArray Cp932Name::storedPath(const QString &path)
{
    const std::optional<QByteArray> bytes = encode(path);
    return bytes ? *bytes : path.toUtf8();
}

} // namespace Quillory
