#include "platform/Cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <memory>

namespace Quillory {

namespace {

constexpr char16_t Invalid = 0xFFFF;
constexpr auto ConverterName = "windows-31j";

// One table per lead byte (and one for single bytes), filled from the
// converter the first time a byte of that row is met, so that start-up pays
// only for the rows the journal uses. Every entry is checked to encode back
// to the same bytes; anything else is left Invalid and gets escaped.
class DecodeTables final
{
public:
    static DecodeTables &instance()
    {
        static DecodeTables tables;
        return tables;
    }

    char16_t single(unsigned char b)
    {
        if (!m_single)
            m_single = buildSingle();
        return (*m_single)[b];
    }

    char16_t pair(unsigned char lead, unsigned char trail)
    {
        auto &row = m_rows[lead];
        if (!row)
            row = buildRow(lead);
        return (*row)[trail];
    }

private:
    using Row = std::array<char16_t, 256>;

    DecodeTables() = default;

    // Fresh converters each time: Qt's ICU-backed converters keep reporting
    // an error after resetState(), and opening one costs under a microsecond.
    static char16_t convert(QByteArrayView bytes)
    {
        QStringDecoder decoder(ConverterName);
        if (!decoder.isValid())
            return bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80 ? char16_t(bytes[0]) : Invalid;
        const QString s = decoder.decode(bytes);
        if (decoder.hasError() || s.size() != 1)
            return Invalid;
        const char16_t c = s.at(0).unicode();
        if (c == 0xFFFD || QChar::isSurrogate(c) || Cp932::isEscape(c))
            return Invalid;
        QStringEncoder encoder(ConverterName);
        const QByteArray back = encoder.encode(s);
        if (encoder.hasError() || back != bytes)
            return Invalid;
        return c;
    }

    std::unique_ptr<Row> buildSingle()
    {
        auto row = std::make_unique<Row>();
        row->fill(Invalid);
        for (int b = 1; b < 256; ++b) {
            const char byte = char(b);
            if (!Cp932::isLeadByte(byte))
                (*row)[b] = convert(QByteArrayView(&byte, 1));
        }
        return row;
    }

    std::unique_ptr<Row> buildRow(unsigned char lead)
    {
        auto row = std::make_unique<Row>();
        row->fill(Invalid);
        for (int t = 0x40; t <= 0xFC; ++t) {
            if (t == 0x7F)
                continue;
            const char bytes[2] = {char(lead), char(t)};
            (*row)[t] = convert(QByteArrayView(bytes, 2));
        }
        return row;
    }

    std::unique_ptr<Row> m_single;
    std::array<std::unique_ptr<Row>, 256> m_rows;
};

// Characters that Linux input methods produce for the JIS variants, and the
// code page 932 characters that stand for them there.
char16_t jisVariant(char16_t c)
{
    switch (c) {
    case 0x301C:
        return 0xFF5E; // WAVE DASH -> FULLWIDTH TILDE
    case 0x2016:
        return 0x2225; // DOUBLE VERTICAL LINE -> PARALLEL TO
    case 0x2212:
        return 0xFF0D; // MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
    case 0x2014:
        return 0x2015; // EM DASH -> HORIZONTAL BAR
    case 0x00A2:
        return 0xFFE0; // CENT SIGN
    case 0x00A3:
        return 0xFFE1; // POUND SIGN
    case 0x00AC:
        return 0xFFE2; // NOT SIGN
    default:
        return c;
    }
}

// Whether the byte at i and the one after it make one character, as
// Cp932::decode() reads them: a lead byte whose pair is no character stands
// alone (it decodes to an escape), and the byte after it starts the next
// character.
bool pairsWithNext(DecodeTables &tables, QByteArrayView bytes, qsizetype i)
{
    return Cp932::isLeadByte(bytes[i]) && i + 1 < bytes.size()
           && tables.pair(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1])) != Invalid;
}

bool needsSpecialHandling(char16_t c)
{
    return Cp932::isEscape(c) || jisVariant(c) != c || QChar::isSurrogate(c);
}

// Encodes text that holds no escapes and no JIS variants. Returns false when
// some character cannot be held.
bool encodePlain(QStringView text, QByteArray &out)
{
    if (text.isEmpty())
        return true;
    // Opening the converter costs more than encoding a file name with it:
    // one per thread. Its error stays once it has one, even across a reset
    // of its state, so after a failure a new one takes its place (made
    // afresh: the converter keeps pointers into the object, so a moved one
    // would not report errors).
    thread_local std::unique_ptr<QStringEncoder> encoder;
    if (!encoder)
        encoder = std::make_unique<QStringEncoder>(ConverterName);
    if (!encoder->isValid())
        return false;
    const QByteArray bytes = encoder->encode(text);
    if (encoder->hasError()) {
        encoder.reset();
        return false;
    }
    out += bytes;
    return true;
}

} // namespace

QString Cp932::decode(QByteArrayView bytes)
{
    auto &tables = DecodeTables::instance();
    QString out;
    out.resize(bytes.size());
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    qsizetype n = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x20 && b < 0x7F) {
            dst[n++] = b; // printable ASCII is the same in both
            continue;
        }
        char16_t c = Invalid;
        if (isLeadByte(char(b))) {
            if (i + 1 < size) {
                c = tables.pair(b, static_cast<unsigned char>(bytes[i + 1]));
                if (c != Invalid) {
                    dst[n++] = c;
                    ++i;
                    continue;
                }
            }
        } else if (b != 0) {
            c = tables.single(b);
        }
        dst[n++] = c != Invalid ? c : char16_t(EscapeBase + b);
    }
    out.truncate(n);
    return out;
}

char16_t Cp932::counterpart(char16_t c)
{
    return jisVariant(c);
}

bool Cp932::isClean(QByteArrayView bytes)
{
    const QString text = decode(bytes);
    for (QChar c : text) {
        if (isEscape(c.unicode()))
            return false;
    }
    return true;
}

std::optional<QByteArray> Cp932::encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!needsSpecialHandling(c))
            continue;
        if (!encodePlain(text.sliced(runStart, i - runStart), out))
            return std::nullopt;
        if (QChar::isSurrogate(c)) {
            // No surrogate pair maps to code page 932, and the converter
            // quietly substitutes a lone one.
            return std::nullopt;
        }
        if (isEscape(c)) {
            out += char(c - EscapeBase);
        } else {
            const QChar m(jisVariant(c));
            if (!encodePlain(QStringView(&m, 1), out))
                return std::nullopt;
        }
        runStart = i + 1;
    }
    if (!encodePlain(text.sliced(runStart), out))
        return std::nullopt;
    return out;
}

QString Cp932::unencodable(QStringView text)
{
    QString bad;
    if (encode(text))
        return bad;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            len = 2;
        const QStringView ch = text.sliced(i, len);
        if (!encode(ch) && !bad.contains(ch))
            bad += ch;
        i += len - 1;
    }
    return bad;
}

qsizetype Cp932::indexOf(QByteArrayView text, QByteArrayView needle, qsizetype from)
{
    // Walk character by character from the start: only the start tells
    // where the boundaries are, and they are the ones decode() shows. The
    // end counts as one too, for an empty needle.
    auto &tables = DecodeTables::instance();
    qsizetype i = 0;
    for (;;) {
        if (i >= from && text.sliced(i).startsWith(needle))
            return i;
        if (i >= text.size())
            return -1;
        i += pairsWithNext(tables, text, i) ? 2 : 1;
    }
}

} // namespace Quillory
