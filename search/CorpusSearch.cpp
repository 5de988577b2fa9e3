#include "search/CorpusSearch.h"

#include "platform/Machine.h"
#include "platform/SideTask.h"
#include "search/TextFold.h"
#include "search/WordMatcher.h"

#include <algorithm>
#include <atomic>

namespace Quillory {

namespace {

// Less text than this (about a year and a half of daily entries) is gone
// through on one thread: starting a second costs more than it saves.
constexpr size_t MinCharsForTwoThreads = size_t(1) << 20;

// A word's matches in one entry's text.
WordMatcher::Tally tallyIn(const WordMatcher &word, const char16_t *begin, const char16_t *end, const char16_t *limit)
{
    if (word.anchorsDecide())
        return word.tally(begin, end, limit);
    WordMatcher::Tally t;
    word.scan(begin, end, [&](const char16_t *p) {
        if (t.count++ == 0)
            t.first = p;
    });
    return t;
}

} // namespace

std::optional<std::vector<SearchHit>> CorpusSearch::run(const CorpusSnapshot &snapshot, const SearchQuery &query,
                                                        const std::function<bool()> &abandoned, int threads)
{
    std::vector<SearchHit> hits;
    if (query.isEmpty())
        return hits;
    // Room for every entry at once: grown by doubling, an answer holding
    // most of the journal would leave its smaller copies behind as holes in
    // the heap. Pages never written to cost nothing.
    hits.reserve(snapshot.entryCount);
    std::vector<WordMatcher> words;
    for (const QString &w : query.words())
        words.emplace_back(w, query.kanaAlike());
    // The longest word is the rarest as a rule: it decides which entries
    // the others are looked for in.
    const size_t lead =
        size_t(std::max_element(words.begin(), words.end(),
                                [](const WordMatcher &a, const WordMatcher &b) { return a.length() < b.length(); })
               - words.begin());
    const WordMatcher &leader = words[lead];

    auto searchChunk = [&](size_t c, std::vector<SearchHit> &out) {
        const CorpusChunk &chunk = *snapshot.chunks[c];
        const char16_t *base = chunk.text.data();
        const char16_t *limit = base + chunk.text.size();

        // An entry that holds the leading word: a hit when it holds the
        // others too.
        auto take = [&](size_t e, WordMatcher::Tally found) {
            const EntryRecord &r = chunk.entries[e];
            const char16_t *start = base + r.textStart;
            SearchHit hit{quint32(c), quint32(e), found.count, quint32(found.first - start), quint32(leader.length())};
            for (size_t w = 0; w < words.size(); ++w) {
                if (w == lead)
                    continue;
                const WordMatcher::Tally t = tallyIn(words[w], start, start + r.textLength, limit);
                if (t.count == 0)
                    return;
                hit.count += t.count;
                if (quint32(t.first - start) < hit.first) {
                    hit.first = quint32(t.first - start);
                    hit.length = quint32(words[w].length());
                }
            }
            out.push_back(hit);
        };
        // The entry a position of the chunk's text lies in, at or after
        // entry e: matches come in order and never span the 0 between
        // entries.
        auto entryAt = [&](size_t e, const char16_t *p) {
            const quint32 pos = quint32(p - base);
            while (pos >= chunk.entries[e].textStart + chunk.entries[e].textLength)
                ++e;
            return e;
        };

        size_t e = 0;
        if (leader.anchorsDecide()) {
            // From one entry that holds the word to the next; each is
            // counted whole.
            const char16_t *from = base;
            while (const char16_t *at = leader.find(from, limit, limit)) {
                e = entryAt(e, at);
                const EntryRecord &r = chunk.entries[e];
                const char16_t *entryEnd = base + r.textStart + r.textLength;
                take(e, leader.tally(at, entryEnd, limit));
                from = entryEnd + 1;
            }
            return;
        }
        bool open = false;
        WordMatcher::Tally found;
        leader.scan(base, limit, [&](const char16_t *p) {
            const size_t at = entryAt(e, p);
            if (open && at != e)
                take(e, found);
            if (!open || at != e) {
                open = true;
                e = at;
                found = WordMatcher::Tally{0, p};
            }
            ++found.count;
        });
        if (open)
            take(e, found);
    };

    // The later chunks (older years) on a second thread, about half of the
    // text: a scan of decades of entries is bound by how fast one core
    // goes through memory. Their hits follow the first thread's, so the
    // order stays newest first.
    const size_t count = snapshot.chunks.size();
    size_t totalChars = 0;
    for (const auto &chunk : snapshot.chunks)
        totalChars += chunk->text.size();
    if (threads <= 0)
        threads = totalChars >= MinCharsForTwoThreads && Machine::threads() > 1 ? 2 : 1;
    size_t split = count;
    if (threads > 1 && count > 1) {
        size_t before = 0;
        split = 1;
        for (; split < count - 1; ++split) {
            before += snapshot.chunks[split - 1]->text.size();
            if (2 * before >= totalChars)
                break;
        }
    }
    std::vector<SearchHit> later;
    std::atomic<bool> stop{false};
    std::optional<SideTask> helper;
    if (split < count) {
        helper.emplace([&] {
            later.reserve(snapshot.entryCount);
            for (size_t c = split; c < count && !stop.load(std::memory_order_relaxed); ++c)
                searchChunk(c, later);
        });
    }
    // Only this thread asks whether the query is still wanted: the helper
    // is told to stop.
    for (size_t c = 0; c < split; ++c) {
        if (abandoned && abandoned()) {
            stop = true;
            return std::nullopt;
        }
        searchChunk(c, hits);
    }
    if (helper) {
        helper->wait();
        if (abandoned && abandoned())
            return std::nullopt;
        hits.insert(hits.end(), later.begin(), later.end());
    }
    return hits;
}

namespace {

// One text folded, with the way back to positions in the text: folding keeps
// one character for one, but a half-width kana and the mark after it (ｶﾞ)
// become one, so a folded position lies as far behind the text's as marks
// were joined before it.
class FoldedText final
{
public:
    explicit FoldedText(QStringView text)
    {
        std::vector<TextFold::Origin> origins;
        TextFold::fold(text, m_folded, origins);
        for (const TextFold::Origin &o : origins) {
            if (o.second)
                m_joined.push_back(o.at);
        }
    }

    const char16_t *begin() const { return m_folded.data(); }
    const char16_t *end() const { return m_folded.data() + m_folded.size(); }

    CorpusSearch::Match inText(qsizetype at, qsizetype length) const
    {
        const qsizetype start = at + joinedBefore(at);
        return CorpusSearch::Match{start, at + length + joinedBefore(at + length) - start};
    }

private:
    qsizetype joinedBefore(qsizetype at) const
    {
        return std::lower_bound(m_joined.begin(), m_joined.end(), quint32(at)) - m_joined.begin();
    }

    std::vector<char16_t> m_folded;
    std::vector<quint32> m_joined; // folded positions of the joined pairs
};

} // namespace

std::optional<CorpusSearch::Match> CorpusSearch::firstIn(QStringView text, const SearchQuery &query)
{
    if (query.isEmpty())
        return std::nullopt;
    const FoldedText folded(text);
    std::optional<qsizetype> best;
    qsizetype bestLength = 0;
    for (const QString &w : query.words()) {
        const WordMatcher matcher(w, query.kanaAlike());
        std::optional<qsizetype> at;
        matcher.scan(folded.begin(), folded.end(), [&](const char16_t *p) {
            if (!at)
                at = p - folded.begin();
        });
        if (!at)
            return std::nullopt;
        if (!best || *at < *best) {
            best = at;
            bestLength = matcher.length();
        }
    }
    return folded.inText(*best, bestLength);
}

std::vector<CorpusSearch::Match> CorpusSearch::allIn(QStringView text, const SearchQuery &query)
{
    std::vector<Match> found;
    if (query.isEmpty())
        return found;
    const FoldedText folded(text);
    for (const QString &w : query.words()) {
        const WordMatcher matcher(w, query.kanaAlike());
        matcher.scan(folded.begin(), folded.end(),
                     [&](const char16_t *p) { found.push_back(folded.inText(p - folded.begin(), matcher.length())); });
    }
    std::sort(found.begin(), found.end(), [](const Match &a, const Match &b) {
        return a.position != b.position ? a.position < b.position : a.length < b.length;
    });
    return found;
}

} // namespace Quillory
