#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

namespace Quillory {

// Names as the application hands them to the archiver: its code page 932
// module, with a name it cannot hold reported as such.
namespace Cp932Name {

std::optional<QByteArray> encode(QStringView name);
// The bytes a path is stored under: code page 932 when every part can
// be held, else UTF-8 (what the archiver falls back to).
QByteArray storedPath(const QString &path);

} // namespace Cp932Name

} // namespace Quillory
