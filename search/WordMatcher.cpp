#include "WordMatcher.h"

#include "TextFold.h"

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
    m_anchorsDecide = m_word.size() == 1 || (m_word.size() == 2 && first != last);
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
