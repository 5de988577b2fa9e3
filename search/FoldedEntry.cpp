#include "search/FoldedEntry.h"

#include "entries/core/EntryEncoding.h"

namespace Quillory {

FoldedEntry FoldedEntry::fromFile(EntryRecord record, QByteArrayView bytes)
{
    FoldedEntry entry;
    entry.record = std::move(record);
    // Read as the entry window reads it: a file another editor saved in
    // UTF-8 is searched, and its snippet shown, as the text the person sees
    // there. Line breaks stay as they are in either reading; the snippet
    // and the first line look for both CR and LF.
    // A NUL in the file decodes to an escape, so the text never holds the
    // 0 that ends an entry in its chunk (a file with a NUL is never UTF-8).
    TextFold::fold(EntryEncoding::decode(bytes), entry.text, entry.origins);
    return entry;
}

} // namespace Quillory
