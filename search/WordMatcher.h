#pragma once

#include <QStringView>

#include <emmintrin.h>

#include <vector>

namespace Quillory {

// Finds one folded word in folded text. The text is scanned eight
// characters at a time for the word's first and last characters together
// (SSE2, which every x86-64 processor has); only where both sit at the
// right distance is the whole word compared. A one- or two-character word
// costs what a long one does.
class WordMatcher final
{
public:
    // word is folded (and, with kanaAlike, holds hiragana only).
    WordMatcher(QStringView word, bool kanaAlike);

    qsizetype length() const { return qsizetype(m_word.size()); }

    // Calls hit(start) for each match in [begin, end) that does not overlap
    // the one before it, in order.
    template<typename Hit>
    void scan(const char16_t *begin, const char16_t *end, Hit &&hit) const;

    // Whether the two anchors alone decide a match and two matches never
    // overlap: a word of one character, or of two different ones. Such a
    // word is counted with tally(), which takes the matches of eight
    // characters at once without a branch: a word every entry holds many
    // times (の) costs little more than a rare one.
    bool anchorsDecide() const { return m_anchorsDecide; }

    struct Tally
    {
        quint32 count = 0;
        const char16_t *first = nullptr; // the first match; null when none
    };
    // The matches in [begin, end), for a word whose anchors decide. The
    // text may be read on up to limit (the end of the buffer it lies in),
    // so that the last few characters need no scalar loop.
    Tally tally(const char16_t *begin, const char16_t *end, const char16_t *limit) const;
    // The first match in [begin, end), for a word whose anchors decide.
    const char16_t *find(const char16_t *begin, const char16_t *end, const char16_t *limit) const;

private:
    bool matchesAt(const char16_t *s) const;
    // The starts s..s+7 where both anchors sit: 0xFFFF in each such lane.
    __m128i anchorsAt(const char16_t *s) const
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + m_last));
        const __m128i fx = _mm_or_si128(_mm_cmpeq_epi16(x, m_a0), _mm_cmpeq_epi16(x, m_a1));
        const __m128i fy = _mm_or_si128(_mm_cmpeq_epi16(y, m_b0), _mm_cmpeq_epi16(y, m_b1));
        return _mm_and_si128(fx, fy);
    }
    // One bit for each lane of anchorsAt().
    static unsigned bits(__m128i lanes)
    {
        return unsigned(_mm_movemask_epi8(_mm_packs_epi16(lanes, _mm_setzero_si128())));
    }

    std::vector<char16_t> m_word;
    bool m_kanaAlike;
    bool m_anchorsDecide;
    __m128i m_a0, m_a1, m_b0, m_b1; // the anchors' values, each in every lane
    qsizetype m_last; // position of the second anchor
    char16_t m_first[2], m_second[2]; // each anchor's values (the katakana form too)
};

template<typename Hit>
void WordMatcher::scan(const char16_t *begin, const char16_t *end, Hit &&hit) const
{
    const qsizetype n = length();
    if (n == 0 || end - begin < n)
        return;
    const char16_t *next = begin; // where a match may start without overlapping
    const char16_t *s = begin;
    const __m128i a0 = _mm_set1_epi16(short(m_first[0]));
    const __m128i a1 = _mm_set1_epi16(short(m_first[1]));
    const __m128i b0 = _mm_set1_epi16(short(m_second[0]));
    const __m128i b1 = _mm_set1_epi16(short(m_second[1]));
    const __m128i zero = _mm_setzero_si128();
    // Eight starts s..s+7 at a time while both loads stay inside the text.
    while (end - s >= m_last + 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + m_last));
        const __m128i fx = _mm_or_si128(_mm_cmpeq_epi16(x, a0), _mm_cmpeq_epi16(x, a1));
        const __m128i fy = _mm_or_si128(_mm_cmpeq_epi16(y, b0), _mm_cmpeq_epi16(y, b1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_and_si128(fx, fy), zero)));
        while (mask) {
            const char16_t *p = s + __builtin_ctz(mask);
            mask &= mask - 1;
            if (p >= next && (n <= 2 || matchesAt(p))) {
                hit(p);
                next = p + n;
            }
        }
        s += 8;
    }
    for (const char16_t *lastStart = end - n; s <= lastStart; ++s) {
        if (s >= next && matchesAt(s)) {
            hit(s);
            next = s + n;
        }
    }
}

} // namespace Quillory
