/*
 * Holds one listener for the whole program in a function-local static: setListener swaps it,
 * written calls it directly, and an empty one makes written do nothing.
 */
#include "entries/core/EntryWrites.h"

namespace Quillory {

namespace {

EntryWrites::Listener &current()
{
    static EntryWrites::Listener listener;
    return listener;
}

} // namespace

EntryWrites::Listener EntryWrites::setListener(Listener listener)
{
    Listener previous = std::move(current());
    current() = std::move(listener);
    return previous;
}

void EntryWrites::written(const QString &path, QByteArrayView bytes)
{
    if (const Listener &listener = current())
        listener(path, bytes);
}

} // namespace Quillory
