#pragma once

#include <QStringView>

#include <emmintrin.h>

#include <bit>
#include <vector>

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
    void scan(const char16_t *begin, const char16_t *end, Hit &&hit) const
    {
        scan(begin, end, hit, [](const char16_t *, const char16_t *, int) { return false; });
    }

    // The same, but where several matches lie in the eight characters
    // looked at together, many(first, last, count) is asked first whether
    // it takes them all at once (true) instead of one hit each. A common
    // one-character word ("の") is then counted a block at a time.
    template<typename Hit, typename Many>
    void scan(const char16_t *begin, const char16_t *end, Hit &&hit, Many &&many) const;

private:
    bool matchesAt(const char16_t *s) const;

    std::vector<char16_t> m_word;
    bool m_kanaAlike;
    // The anchors alone decide a match, and two matches never overlap: a
    // word of one character, or of two different ones.
    bool m_anchorsDecide;
    qsizetype m_last; // position of the second anchor
    char16_t m_first[2], m_second[2]; // each anchor's values (the katakana form too)
};

template<typename Hit, typename Many>
void WordMatcher::scan(const char16_t *begin, const char16_t *end, Hit &&hit, Many &&many) const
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
        if (m_anchorsDecide) {
            if (mask & (mask - 1)) {
                const char16_t *first = s + std::countr_zero(mask);
                const char16_t *last = s + (31 - std::countl_zero(mask));
                if (many(first, last, std::popcount(mask))) {
                    s += 8;
                    continue;
                }
            }
            while (mask) {
                hit(s + std::countr_zero(mask));
                mask &= mask - 1;
            }
            s += 8;
            continue;
        }
        while (mask) {
            const char16_t *p = s + std::countr_zero(mask);
            mask &= mask - 1;
            if (p >= next && matchesAt(p)) {
                hit(p);
                next = p + n;
            }
        }
        s += 8;
    }
    if (m_anchorsDecide)
        next = s;
    for (const char16_t *lastStart = end - n; s <= lastStart; ++s) {
        if (s >= next && matchesAt(s)) {
            hit(s);
            next = s + n;
        }
    }
}
