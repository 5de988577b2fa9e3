#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

// Names as the application hands them to the archiver: its code page 932
// module, with a name it cannot hold reported as such.
class Cp932Name final
{
public:
    Cp932Name() = delete;

    static std::optional<QByteArray> encode(QStringView name);
    // The bytes a path is stored under: code page 932 when every part can
    // be held, else UTF-8 (what the archiver falls back to).
    static QByteArray storedPath(const QString &path);
};
