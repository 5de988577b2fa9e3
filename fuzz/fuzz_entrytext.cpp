// An entry file opened in the editor and saved again unedited comes back
// as its own bytes with every line break made CR LF, whatever the bytes.

#include "EntryText.h"
#include "FuzzInput.h"
#include "TextLines.h"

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
    return 0;
}
