// An entry file opened in the editor and saved again unedited comes back
// as its own bytes with every line break made CR LF, whatever the bytes;
// its hint shows the line a list of its lines starts with.

#include "entries/core/EntryText.h"
#include "fuzz/FuzzInput.h"
#include "platform/TextLines.h"

using namespace Quillory;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes = FuzzInput(data, size).rest();
    const QByteArray normalised = TextLines::toCrLf(bytes);

    const QString editor = EntryText::toEditor(bytes);
    FUZZ_REQUIRE(!editor.contains(u'\r'));
    FUZZ_REQUIRE(editor.count(u'\n') == normalised.count("\r\n"));

    const std::optional<QByteArray> saved = EntryText::toFile(editor);
    FUZZ_REQUIRE(saved.has_value());
    FUZZ_REQUIRE(*saved == normalised);

    // The editor's document holds paragraph separators, not LFs.
    QString document = editor;
    document.replace(u'\n', QChar::ParagraphSeparator);
    FUZZ_REQUIRE(EntryText::toFile(document) == saved);

    // Normalising twice changes nothing more.
    FUZZ_REQUIRE(TextLines::toCrLf(normalised) == normalised);

    // The hint preview reads only the first line, by the rules the index
    // file's lines follow.
    const QList<QByteArray> lines = TextLines::split(bytes);
    const std::optional<QByteArray> first = TextLines::firstLine(bytes);
    FUZZ_REQUIRE(first.has_value() == !lines.isEmpty());
    if (first)
        FUZZ_REQUIRE(*first == lines.first());
    return 0;
}
