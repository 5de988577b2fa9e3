#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace Quillory {

// Tells whoever listens that an entry file was written, with the bytes it
// now holds: what keeps a copy of entries (the search) takes the program's
// own saves at once instead of finding them later on disk. One listener;
// called on the thread that wrote, after the file is in place.
namespace EntryWrites {

using Listener = std::function<void(const QString &path, QByteArrayView bytes)>;

// Returns the previous listener.
Listener setListener(Listener listener);

void written(const QString &path, QByteArrayView bytes);

} // namespace EntryWrites

} // namespace Quillory
