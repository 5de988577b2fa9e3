/*
 * Turns names into the bytes an archive stores: code page 932 where the whole name fits, otherwise
 * UTF-8.
 */
#include "Cp932Name.h"

#include <QStringEncoder>

std::optional<QByteArray> Cp932Name::encode(QStringView name)
{
    QStringEncoder encoder("windows-31j");
    // Not every Qt build knows this encoding; without it every name counts as one that does not
    // fit.
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(name);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

QByteArray Cp932Name::storedPath(const QString &path)
{
    // Decided for the path as a whole: the é in café.txt makes all of it UTF-8.
    const std::optional<QByteArray> bytes = encode(path);
    return bytes ? *bytes : path.toUtf8();
}
