#include "FoldedEntry.h"

#include "Cp932.h"

FoldedEntry FoldedEntry::fromFile(EntryRecord record, QByteArrayView bytes)
{
    FoldedEntry entry;
    entry.record = std::move(record);
    // A NUL in the file decodes to an escape, so the text never holds the
    // 0 that ends an entry in its chunk.
    TextFold::fold(Cp932::decode(bytes), entry.text, entry.origins);
    return entry;
}
