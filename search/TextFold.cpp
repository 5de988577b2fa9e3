#include "search/TextFold.h"

#include "platform/Cp932.h"

#include <QChar>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>

namespace Quillory {

namespace {

constexpr char16_t CombiningVoiced = 0x3099;
constexpr char16_t CombiningSemiVoiced = 0x309A;
constexpr char16_t SpacingVoiced = 0x309B;
constexpr char16_t SpacingSemiVoiced = 0x309C;
constexpr char16_t HalfWidthVoiced = 0xFF9E;
constexpr char16_t HalfWidthSemiVoiced = 0xFF9F;

// The folding of every UTF-16 unit, made once from Unicode's own data as Qt
// carries it: the <wide> and <narrow> compatibility mappings give the
// full-width and half-width forms, canonical composition gives the voiced
// kana.
class Tables final
{
public:
    static const Tables &instance()
    {
        static const Tables tables;
        return tables;
    }

    std::array<char16_t, 0x10000> single{};
    // The kana a voiced or semi-voiced mark makes of a kana (0 when none),
    // for the kana block U+3040..U+30FF.
    std::array<char16_t, 0xC0> voiced{};
    std::array<char16_t, 0xC0> semiVoiced{};
    quint32 version = 0;

private:
    Tables()
    {
        for (char32_t c = 0; c < 0x10000; ++c)
            single[c] = once(char16_t(c));
        // A mapping may lead to a character that folds further (〜 to ～ to
        // ~): follow each to its end, so that folding twice changes nothing.
        for (char16_t &f : single) {
            for (int step = 0; step < 4 && single[f] != f; ++step)
                f = single[f];
        }
        for (char16_t base = 0x3040; base < 0x3100; ++base) {
            voiced[base - 0x3040] = compose(base, CombiningVoiced);
            semiVoiced[base - 0x3040] = compose(base, CombiningSemiVoiced);
        }
        uLong crc = crc32(0L, Z_NULL, 0);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(single.data()), sizeof single);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(voiced.data()), sizeof voiced);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(semiVoiced.data()), sizeof semiVoiced);
        version = quint32(crc);
    }

    static char16_t once(char16_t c)
    {
        if (QChar::isSurrogate(c) || Cp932::isEscape(c))
            return c;
        char16_t f = Cp932::counterpart(c);
        const QChar q(f);
        const QChar::Decomposition tag = q.decompositionTag();
        if (tag == QChar::Wide || tag == QChar::Narrow) {
            const QString d = q.decomposition();
            if (d.size() == 1)
                f = d.at(0).unicode();
        }
        // A mark that joins no kana is shown as the spacing mark the
        // full-width text uses.
        if (f == CombiningVoiced)
            f = SpacingVoiced;
        else if (f == CombiningSemiVoiced)
            f = SpacingSemiVoiced;
        if (f >= u'A' && f <= u'Z')
            f = char16_t(f - u'A' + u'a');
        return f;
    }

    static char16_t compose(char16_t base, char16_t mark)
    {
        const QChar chars[2] = {QChar(base), QChar(mark)};
        const QString pair(chars, 2);
        const QString one = pair.normalized(QString::NormalizationForm_C);
        return one.size() == 1 ? one.at(0).unicode() : char16_t(0);
    }
};

bool isJoiningMark(char16_t c)
{
    return c == HalfWidthVoiced || c == HalfWidthSemiVoiced || c == CombiningVoiced || c == CombiningSemiVoiced;
}

// The kana that base (folded) and mark (original) make together; 0 when they
// make none.
char16_t joined(const Tables &t, char16_t base, char16_t mark)
{
    if (base < 0x3040 || base >= 0x3100)
        return 0;
    const bool semi = mark == HalfWidthSemiVoiced || mark == CombiningSemiVoiced;
    return (semi ? t.semiVoiced : t.voiced)[base - 0x3040];
}

template<typename Put>
void foldInto(QStringView text, Put put)
{
    const Tables &t = Tables::instance();
    const qsizetype size = text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = s[i];
        const char16_t f = t.single[c];
        if (i + 1 < size && isJoiningMark(s[i + 1])) {
            if (const char16_t k = joined(t, f, s[i + 1])) {
                put(k, c, s[i + 1]);
                ++i;
                continue;
            }
        }
        put(f, c, char16_t(0));
    }
}

} // namespace

char16_t TextFold::fold(char16_t c)
{
    return Tables::instance().single[c];
}

void TextFold::fold(QStringView text, std::vector<char16_t> &out, std::vector<Origin> &origins, quint32 offset)
{
    out.reserve(out.size() + size_t(text.size()));
    quint32 at = offset;
    foldInto(text, [&](char16_t folded, char16_t first, char16_t second) {
        if (folded != first || second)
            origins.push_back(Origin{at, first, second});
        out.push_back(folded);
        ++at;
    });
}

QString TextFold::folded(QStringView text)
{
    QString out;
    out.reserve(text.size());
    foldInto(text, [&](char16_t folded, char16_t, char16_t) { out.append(QChar(folded)); });
    return out;
}

QString TextFold::original(const char16_t *folded, quint32 from, quint32 to, const Origin *origins, size_t originCount,
                           std::vector<quint32> *offsets)
{
    QString out;
    out.reserve(qsizetype(to - from) + 8);
    const Origin *end = origins + originCount;
    const Origin *o = std::lower_bound(origins, end, from, [](const Origin &a, quint32 at) { return a.at < at; });
    for (quint32 at = from; at < to; ++at) {
        if (o != end && o->at == at) {
            out.append(QChar(o->first));
            if (offsets)
                offsets->push_back(at);
            if (o->second) {
                out.append(QChar(o->second));
                if (offsets)
                    offsets->push_back(at);
            }
            ++o;
            continue;
        }
        out.append(QChar(folded[at]));
        if (offsets)
            offsets->push_back(at);
    }
    return out;
}

quint32 TextFold::rulesVersion()
{
    return Tables::instance().version;
}

} // namespace Quillory
