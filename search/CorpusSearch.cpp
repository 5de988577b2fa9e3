#include "CorpusSearch.h"

#include "TextFold.h"
#include "WordMatcher.h"

#include <algorithm>

std::optional<std::vector<SearchHit>> CorpusSearch::run(const CorpusSnapshot &snapshot, const SearchQuery &query,
                                                        const std::function<bool()> &abandoned)
{
    std::vector<SearchHit> hits;
    if (query.isEmpty())
        return hits;
    std::vector<WordMatcher> words;
    for (const QString &w : query.words())
        words.emplace_back(w, query.kanaAlike());
    // The longest word is the rarest as a rule: it decides which entries
    // the others are looked for in.
    const size_t lead =
        size_t(std::max_element(words.begin(), words.end(),
                                [](const WordMatcher &a, const WordMatcher &b) { return a.length() < b.length(); })
               - words.begin());

    for (size_t c = 0; c < snapshot.chunks.size(); ++c) {
        if (abandoned && abandoned())
            return std::nullopt;
        const CorpusChunk &chunk = *snapshot.chunks[c];
        const char16_t *base = chunk.text.data();
        size_t e = 0;
        SearchHit current;
        bool open = false;

        auto close = [&] {
            if (!open)
                return;
            open = false;
            const EntryRecord &r = chunk.entries[current.entry];
            const char16_t *start = base + r.textStart;
            for (size_t w = 0; w < words.size(); ++w) {
                if (w == lead)
                    continue;
                quint32 count = 0;
                quint32 first = 0;
                words[w].scan(
                    start, start + r.textLength,
                    [&](const char16_t *p) {
                        if (count++ == 0)
                            first = quint32(p - start);
                    },
                    [&](const char16_t *p, const char16_t *, int more) {
                        if (count == 0)
                            first = quint32(p - start);
                        count += quint32(more);
                        return true;
                    });
                if (count == 0)
                    return;
                current.count += count;
                if (first < current.first) {
                    current.first = first;
                    current.length = quint32(words[w].length());
                }
            }
            hits.push_back(current);
        };

        words[lead].scan(
            base, base + chunk.text.size(),
            [&](const char16_t *p) {
                const quint32 pos = quint32(p - base);
                // Matches come in order and never span the 0 between entries.
                while (pos >= chunk.entries[e].textStart + chunk.entries[e].textLength)
                    ++e;
                if (!open || current.entry != e) {
                    close();
                    open = true;
                    current = SearchHit{quint32(c), quint32(e), 0, pos - chunk.entries[e].textStart,
                                        quint32(words[lead].length())};
                }
                ++current.count;
            },
            [&](const char16_t *first, const char16_t *last, int more) {
                // Taken at once only when all of them lie in the entry
                // already open; the first match of an entry opens it.
                if (!open)
                    return false;
                const EntryRecord &r = chunk.entries[current.entry];
                if (quint32(first - base) < r.textStart || quint32(last - base) >= r.textStart + r.textLength)
                    return false;
                current.count += quint32(more);
                return true;
            });
        close();
    }
    return hits;
}

std::optional<CorpusSearch::Match> CorpusSearch::firstIn(QStringView text, const SearchQuery &query)
{
    if (query.isEmpty())
        return std::nullopt;
    std::vector<char16_t> folded;
    std::vector<TextFold::Origin> origins;
    TextFold::fold(text, folded, origins);
    std::optional<qsizetype> best;
    qsizetype bestLength = 0;
    for (const QString &w : query.words()) {
        const WordMatcher matcher(w, query.kanaAlike());
        std::optional<qsizetype> at;
        matcher.scan(folded.data(), folded.data() + folded.size(), [&](const char16_t *p) {
            if (!at)
                at = p - folded.data();
        });
        if (!at)
            return std::nullopt;
        if (!best || *at < *best) {
            best = at;
            bestLength = matcher.length();
        }
    }
    // Back to positions in the text: a joined mark took two characters.
    qsizetype position = *best;
    qsizetype length = bestLength;
    for (const TextFold::Origin &o : origins) {
        if (!o.second)
            continue;
        if (o.at < quint32(*best))
            ++position;
        else if (o.at < quint32(*best + bestLength))
            ++length;
    }
    return Match{position, length};
}
