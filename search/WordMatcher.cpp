#include "search/WordMatcher.h"

#include "search/TextFold.h"

#include <bit>

namespace Quillory {

namespace {

// The katakana that a hiragana stands for under the switch, or the
// character itself.
char16_t katakanaOf(char16_t c)
{
    if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E)
        return char16_t(c + 0x60);
    return c;
}

} // namespace

WordMatcher::WordMatcher(QStringView word, bool kanaAlike)
    : m_word(reinterpret_cast<const char16_t *>(word.utf16()),
             reinterpret_cast<const char16_t *>(word.utf16()) + word.size())
    , m_kanaAlike(kanaAlike)
    , m_last(word.isEmpty() ? 0 : word.size() - 1)
{
    const char16_t first = m_word.empty() ? 0 : m_word.front();
    const char16_t last = m_word.empty() ? 0 : m_word.back();
    m_first[0] = first;
    m_first[1] = kanaAlike ? katakanaOf(first) : first;
    m_second[0] = last;
    m_second[1] = kanaAlike ? katakanaOf(last) : last;
    // With the switch the word holds hiragana, each anchor matching two
    // values; two different characters still never match at one place.
    m_anchorsDecide = m_word.size() == 1 || (m_word.size() == 2 && first != last);
    m_a0 = _mm_set1_epi16(short(m_first[0]));
    m_a1 = _mm_set1_epi16(short(m_first[1]));
    m_b0 = _mm_set1_epi16(short(m_second[0]));
    m_b1 = _mm_set1_epi16(short(m_second[1]));
}

const char16_t *WordMatcher::find(const char16_t *begin, const char16_t *end, const char16_t *limit) const
{
    const qsizetype n = length();
    if (n == 0 || end - begin < n)
        return nullptr;
    const char16_t *lastStart = end - n;
    const char16_t *s = begin;
    for (; lastStart - s >= 7; s += 8) {
        if (const unsigned mask = bits(anchorsAt(s)))
            return s + std::countr_zero(mask);
    }
    if (s > lastStart)
        return nullptr;
    // Fewer than eight starts are left.
    if (limit - s >= m_last + 8) {
        const unsigned mask = bits(anchorsAt(s)) & ((2u << (lastStart - s)) - 1);
        return mask ? s + std::countr_zero(mask) : nullptr;
    }
    for (; s <= lastStart; ++s) {
        if (matchesAt(s))
            return s;
    }
    return nullptr;
}

WordMatcher::Tally WordMatcher::tally(const char16_t *begin, const char16_t *end, const char16_t *limit) const
{
    Tally t;
    t.first = find(begin, end, limit);
    if (!t.first)
        return t;
    const char16_t *lastStart = end - length();
    const char16_t *s = t.first;
    // Each lane counts its matches: a match is -1 in its lane, so
    // subtracting adds one. A lane holds at most one a block; the lanes are
    // added up before any could pass 0x7FFF.
    const __m128i ones = _mm_set1_epi16(1);
    auto addUp = [&](__m128i lanes) {
        __m128i sums = _mm_madd_epi16(lanes, ones);
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xB1));
        return quint32(_mm_cvtsi128_si32(sums));
    };
    __m128i lanes = _mm_setzero_si128();
    int blocks = 0;
    for (; lastStart - s >= 7; s += 8) {
        lanes = _mm_sub_epi16(lanes, anchorsAt(s));
        if (++blocks == 0x7FFF) {
            t.count += addUp(lanes);
            lanes = _mm_setzero_si128();
            blocks = 0;
        }
    }
    t.count += addUp(lanes);
    if (s > lastStart)
        return t;
    if (limit - s >= m_last + 8) {
        for (unsigned mask = bits(anchorsAt(s)) & ((2u << (lastStart - s)) - 1); mask; mask &= mask - 1)
            ++t.count;
        return t;
    }
    for (; s <= lastStart; ++s) {
        if (matchesAt(s))
            ++t.count;
    }
    return t;
}

bool WordMatcher::matchesAt(const char16_t *s) const
{
    const qsizetype n = length();
    if (!m_kanaAlike) {
        for (qsizetype i = 0; i < n; ++i) {
            if (s[i] != m_word[size_t(i)])
                return false;
        }
        return true;
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] != m_word[size_t(i)] && TextFold::kana(s[i]) != m_word[size_t(i)])
            return false;
    }
    return true;
}

} // namespace Quillory
