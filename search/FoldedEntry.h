#pragma once

#include "search/EntryRecord.h"
#include "search/TextFold.h"

#include <QByteArrayView>

#include <vector>

namespace Quillory {

// An entry read and folded, before it joins a chunk: its record (positions
// not yet set) and its folded text with the origins of what folding changed,
// counted from the start of this text.
class FoldedEntry final
{
public:
    EntryRecord record;
    std::vector<char16_t> text;
    std::vector<TextFold::Origin> origins;

    // The entry file's bytes (code page 932, or UTF-8 where EntryEncoding
    // finds it) decoded and folded.
    static FoldedEntry fromFile(EntryRecord record, QByteArrayView bytes);
};

} // namespace Quillory
