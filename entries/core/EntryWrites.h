#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

// Tells whoever listens that an entry file was written, with the bytes it
// now holds: what keeps a copy of entries (the search) takes the program's
// own saves at once instead of finding them later on disk. One listener;
// called on the thread that wrote, after the file is in place.
class EntryWrites final
{
public:
    EntryWrites() = delete;

    using Listener = std::function<void(const QString &path, QByteArrayView bytes)>;

    // Returns the previous listener.
    static Listener setListener(Listener listener);

    static void written(const QString &path, QByteArrayView bytes);
};
