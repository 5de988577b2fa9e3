#include "search/SearchQuery.h"

#include "search/TextFold.h"

namespace Quillory {

SearchQuery::SearchQuery(QStringView typed, bool kanaAlike)
    : m_typed(typed.toString())
    , m_kanaAlike(kanaAlike)
{
    // Folding makes the full-width blank an ASCII one, so one split does.
    QString folded = TextFold::folded(typed);
    if (kanaAlike) {
        for (QChar &c : folded)
            c = QChar(TextFold::kana(c.unicode()));
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        // A 0 parts words too: the corpus keeps one between entries, and a
        // word must never match there.
        const bool blank = i == folded.size() || folded[i] == u' ' || folded[i] == u'\t' || folded[i] == u'\n'
                           || folded[i] == u'\r' || folded[i] == QChar(0);
        if (!blank)
            continue;
        if (i > start) {
            const QString word = folded.sliced(start, i - start);
            if (!m_words.contains(word))
                m_words.append(word);
        }
        start = i + 1;
    }
}

} // namespace Quillory
