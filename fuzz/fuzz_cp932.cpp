// Code page 932 text. Any bytes come back unchanged from a decode and an
// encode; a search only finds whole characters, the ones decoding shows.
//
// Input: one byte that gives the search's start, a line with the needle,
// then the text.

#include "fuzz/FuzzInput.h"
#include "platform/Cp932.h"

#include <QList>

#include <algorithm>
#include <cstring>

using namespace Quillory;

namespace {

// Where each character of the decoded text starts in the bytes, plus the
// end: an escape stands for one byte, any other character for the bytes
// it encodes to.
QList<qsizetype> characterStarts(QByteArrayView bytes)
{
    QList<qsizetype> starts;
    qsizetype at = 0;
    for (const QChar c : Cp932::decode(bytes)) {
        starts.append(at);
        if (Cp932::isEscape(c.unicode())) {
            at += 1;
        } else {
            const std::optional<QByteArray> encoded = Cp932::encode(QStringView(&c, 1));
            FUZZ_REQUIRE(encoded.has_value());
            FUZZ_REQUIRE(bytes.sliced(at).startsWith(*encoded));
            at += encoded->size();
        }
    }
    FUZZ_REQUIRE(at == bytes.size());
    starts.append(at);
    return starts;
}

void checkRoundTrip(QByteArrayView bytes)
{
    const QString text = Cp932::decode(bytes);
    const std::optional<QByteArray> back = Cp932::encode(text);
    FUZZ_REQUIRE(back.has_value());
    FUZZ_REQUIRE(*back == bytes);
    FUZZ_REQUIRE(Cp932::unencodable(text).isEmpty());
    const bool escaped = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return Cp932::isEscape(c.unicode()); });
    FUZZ_REQUIRE(Cp932::isClean(bytes) == !escaped);
}

void checkIndexOf(QByteArrayView text, QByteArrayView needle, qsizetype from)
{
    const qsizetype found = Cp932::indexOf(text, needle, from);
    qsizetype expected = -1;
    for (const qsizetype start : characterStarts(text)) {
        if (start >= from && text.sliced(start).startsWith(needle)) {
            expected = start;
            break;
        }
    }
    FUZZ_REQUIRE(found == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput whole(data, size);
    checkRoundTrip(whole.rest());

    FuzzInput input(data, size);
    const qsizetype from = qsizetype(input.byte()) - 4;
    const QByteArrayView needle = input.line();
    const QByteArrayView text = input.rest();
    checkRoundTrip(text);
    checkIndexOf(text, needle, from);

    // Any UTF-16 text: encode() refuses exactly what unencodable() names.
    const QByteArrayView raw = FuzzInput(data, size).rest();
    QString utf16(raw.size() / 2, Qt::Uninitialized);
    std::memcpy(utf16.data(), raw.data(), size_t(utf16.size()) * sizeof(QChar));
    FUZZ_REQUIRE(Cp932::encode(utf16).has_value() == Cp932::unencodable(utf16).isEmpty());
    return 0;
}
