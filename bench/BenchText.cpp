/*
 * Makes sample text of an exact byte length, English in ASCII or Japanese in Windows-31J. Both
 * kinds draw words from a fixed vocabulary with Zipf weights, so a few words recur often and many
 * are rare, and build sentences until there is enough to cut to size. Each call seeds its own
 * generator with a constant, so the same size gives the same bytes and calls share no state. The
 * order of the random draws is part of the result: adding, removing or moving one changes the text
 * that follows it.
 */
#include "bench/BenchText.h"

#include "tests/support/SeededRandom.h"

#include <QString>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quillory {

namespace {

// Zipf's law over `count` ranks, as word frequencies in real text follow:
// the running sums of the weights, then a pick by binary search.
std::vector<double> zipfTable(int count, double exponent)
{
    // Entry r ends up as the chance of picking a rank up to r. For three ranks and exponent 1 the
    // weights are 0.667, 0.4 and 0.286, and the table becomes 0.493, 0.789, 1.
    std::vector<double> cumulative;
    double sum = 0;
    for (int r = 0; r < count; ++r) {
        // Ranks count from 0, and the 1.5 softens the lead of the first: with exponent 1 it weighs
        // 1.67 times the second, where adding 1 would make it twice.
        sum += 1.0 / std::pow(r + 1.5, exponent);
        cumulative.push_back(sum);
    }
    // Dividing by the total makes the last entry exactly 1, so a pick of up to 1 always finds an
    // entry.
    for (double &c : cumulative)
        c /= sum;
    return cumulative;
}

// Returns the first rank whose running sum reaches `u`. In a table of 0.493, 0.789, 1, a `u` of
// 0.5 gives rank 1. The table must not be empty.
int zipfPick(const std::vector<double> &table, SeededRandom &random)
{
    const double u = random.unit();
    return int(std::lower_bound(table.begin(), table.end(), u) - table.begin());
}

// The position is the rank, so words near the top are picked most. A word listed twice, such as
// "through", gets the weight of both places. Each must start with a lower-case ASCII letter,
// because englishProse() capitalises by arithmetic on the first byte.
const char *const EnglishWords[] = {
    "the",
    "of",
    "and",
    "to",
    "a",
    "in",
    "is",
    "that",
    "for",
    "it",
    "as",
    "was",
    "with",
    "be",
    "by",
    "on",
    "not",
    "he",
    "this",
    "are",
    "or",
    "his",
    "from",
    "at",
    "which",
    "but",
    "have",
    "an",
    "had",
    "they",
    "you",
    "were",
    "their",
    "one",
    "all",
    "we",
    "can",
    "her",
    "has",
    "there",
    "been",
    "if",
    "more",
    "when",
    "will",
    "would",
    "who",
    "so",
    "no",
    "she",
    "other",
    "its",
    "may",
    "these",
    "about",
    "than",
    "into",
    "them",
    "only",
    "some",
    "could",
    "time",
    "what",
    "any",
    "two",
    "first",
    "then",
    "do",
    "such",
    "like",
    "our",
    "many",
    "over",
    "also",
    "new",
    "made",
    "after",
    "work",
    "did",
    "should",
    "people",
    "most",
    "must",
    "between",
    "through",
    "under",
    "each",
    "those",
    "where",
    "very",
    "same",
    "used",
    "well",
    "because",
    "while",
    "just",
    "without",
    "before",
    "being",
    "might",
    "both",
    "three",
    "years",
    "year",
    "part",
    "through",
    "license",
    "software",
    "copyright",
    "program",
    "source",
    "code",
    "terms",
    "conditions",
    "distribute",
    "modify",
    "rights",
    "warranty",
    "notice",
    "permission",
    "provided",
    "version",
    "copies",
    "holder",
    "contributor",
    "patent",
    "claims",
    "whether",
    "party",
    "following",
    "requirements",
    "section",
    "agreement",
    "liability",
    "damages",
    "purpose",
    "file",
    "documentation",
    "library",
    "free",
    "public",
    "general",
    "recipients",
    "granted",
    "available",
    "derivative",
    "works",
    "subject",
    "limitation",
    "implied",
    "merchantability",
    "fitness",
    "particular",
    "event",
    "author",
    "liable",
    "contract",
    "otherwise",
    "arising",
    "connection",
    "permitted",
    "reproduce",
    "display",
    "perform",
    "sublicense",
    "distribution",
    "apply",
    "materials",
    "redistribution",
    "binary",
    "retain",
    "disclaimer",
    "products",
    "endorse",
    "specific",
    "prior",
    "written",
    "express",
    "direct",
    "indirect",
    "incidental",
    "special",
    "goods",
    "services",
    "loss",
    "data",
    "profits",
    "business",
    "interruption",
    "however",
    "caused",
    "theory",
    "strict",
    "negligence",
    "advised",
    "possibility",
    "damage",
    "morning",
    "evening",
    "garden",
    "letter",
    "friend",
    "family",
    "house",
    "window",
    "street",
    "river",
    "mountain",
    "journey",
    "station",
    "train",
    "weather",
    "rain",
    "summer",
    "winter",
    "autumn",
    "spring",
    "question",
    "answer",
    "reason",
    "example",
    "number",
    "system",
    "government",
    "history",
    "country",
    "world",
    "problem",
    "state",
    "school",
    "company",
    "important",
    "different",
    "possible",
    "small",
    "large",
    "great",
    "little",
    "long",
    "young",
    "old",
    "early",
    "late",
    "general",
    "social",
    "political",
    "national",
    "public",
    "local",
    "certain",
    "clear",
    "open",
    "close",
    "begin",
    "began",
    "write",
    "wrote",
    "written",
    "read",
    "speak",
    "spoke",
    "think",
    "thought",
    "know",
    "knew",
    "known",
    "find",
    "found",
    "give",
    "gave",
    "given",
    "take",
    "took",
    "taken",
    "come",
    "came",
    "look",
    "looked",
    "seem",
    "seemed",
    "become",
    "became",
    "leave",
    "left",
    "keep",
    "kept",
    "hold",
    "held",
    "bring",
    "brought",
    "show",
    "shown",
    "change",
    "changed",
    "follow",
    "followed",
    "remain",
    "remained",
    "include",
    "included",
    "consider",
    "considered",
    "appear",
    "appeared",
    "continue",
    "continued",
    "provide",
    "developed",
    "described",
    "received",
    "accepted",
    "returned",
    "believed",
    "understood",
    "explained",
    "remembered",
    "answered",
    "wondered",
    "carefully",
    "quickly",
    "slowly",
    "together",
    "already",
    "always",
    "never",
    "often",
    "perhaps",
    "almost",
    "enough",
    "rather",
    "quite",
    "indeed",
    "nothing",
    "something",
    "everything",
    "anything",
};

QByteArray englishProse(qsizetype size)
{
    constexpr int WordCount = int(sizeof EnglishWords / sizeof *EnglishWords);
    const std::vector<double> zipf = zipfTable(WordCount, 1.1);
    QByteArray text;
    // The last sentence runs past `size` before the cut, hence some spare room. It is only a
    // reserve: a longer sentence makes the array grow.
    text.reserve(size + 256);
    SeededRandom random(0x9E3779B9u);
    int column = 0;
    // Joins words with a space or, where the line would grow too long, a line break. The test
    // leaves out the joining space: at column 66 a word of 6 still fits, and the line ends up 73
    // wide.
    auto put = [&](const QByteArray &word) {
        if (column + word.size() > 72) {
            text.append("\r\n");
            column = 0;
        } else if (column > 0) {
            text.append(' ');
            ++column;
        }
        text.append(word);
        column += int(word.size());
    };
    while (text.size() < size) {
        // 6 to 25 words to a sentence.
        const int words = 6 + int(random.bounded(20));
        for (int w = 0; w < words; ++w) {
            QByteArray word(EnglishWords[zipfPick(zipf, random)]);
            if (w == 0)
                word[0] = char(word[0] - 'a' + 'A');
            // About one word in 40 becomes a number from 1 to 2024. This comes after the capital,
            // which would spoil a digit, and before the punctuation, which a number takes like a
            // word.
            if (random.bounded(40) == 0)
                word = QByteArray::number(1 + random.bounded(2024));
            // Commas stop short of the last word, which gets the closing mark instead, so the two
            // never meet.
            if (w + 1 < words && random.bounded(9) == 0)
                word.append(',');
            if (w + 1 == words)
                word.append(random.bounded(10) == 0 ? ';' : '.');
            put(word);
        }
        if (random.bounded(7) == 0) {
            text.append("\r\n\r\n");
            // Starts the next paragraph at column 0, so put() adds no space before its first word.
            column = 0;
        }
    }
    // The loop stops only after a whole sentence, so the text is long enough here. The cut may
    // fall inside a word or between CR and LF.
    text.truncate(size);
    return text;
}

// Common kanji, hiragana and katakana to make the vocabulary from.
const char16_t Kanji[] = u"日一国会人年大十二本中長出三同時政事自行社見月分議後前民生連五発間対上部東者党地合市業"
                         u"内相方四定今回新場金員九入選立開手米力学問高代明実円関決子動京全目表戦経通外最言氏現理"
                         u"調体化田当八六約主題下首意法不来作性的要用制治度務強気小七成期公持野協取都和統以機平総"
                         u"加山思家話世受区領多県続進正安設保改数記院女初北午指権心界支第産結百派点教報済書府活原"
                         u"先共得解名交資予川向際査勝面委告軍文反元重近千考判認画海参売利組知案道信策集在件団別物"
                         u"側任引使求所次水半品昨論計死官増係感特情投示変打男基私各始島直両朝革価式確村提運終挙果"
                         u"西勢減台広容必応演電歳住争談能無再位置企真流格有疑口過局少放税検藤町常校料沢裁状工建語"
                         u"球営空職証土与急止送援供可役構木割聞身費付施切由説転食比難防補車優夫研収断井何南石足違"
                         u"消境神番規術護展態導鮮備宅害配副算視条幹独警宮究育席輸訪楽起万着乗店述残想線率病農州武"
                         u"声質念待試族象銀域助労例衛然早張映限親額監環験追審商葉義伝働形景落欧担好退準賞訴辺造英"
                         u"被株頭技低毎医復仕去姿味負閣韓渡失移差衆個門写評課末守若脳極種美岡影命含福蔵量望松非撃";
const char16_t Hiragana[] =
    u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
const char16_t Katakana[] =
    u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";
// Particles and endings are drawn evenly, unlike the vocabulary, and can follow any word: the text
// has the look of Japanese without its grammar.
const char16_t *const Particles[] = {u"は", u"が", u"を", u"に",   u"で",   u"と",
                                     u"の", u"も", u"へ", u"から", u"まで", u"より"};
const char16_t *const Endings[] = {
    u"した",     u"しました", u"している", u"していた", u"する",   u"です",         u"でした", u"だった", u"になった",
    u"があった", u"を見た",   u"を読んだ", u"を書いた", u"と思う", u"かもしれない", u"ようだ", u"ました",
};

// Builds diary-like entries as UTF-16, each a date line, some sentences and blank lines, and
// encodes them in one go at the end. The vocabulary comes from the same generator as the text, so
// a change to how words are made also changes every sentence.
QByteArray japaneseProse(qsizetype size)
{
    SeededRandom random(0x12345678u);
    const QString kanji = QString::fromUtf16(Kanji);
    const QString hiragana = QString::fromUtf16(Hiragana);
    const QString katakana = QString::fromUtf16(Katakana);
    // Each character in the pools takes a single UTF-16 unit, so one index gives one whole
    // character. A character outside the basic plane would be split here.
    auto any = [&](const QString &pool) { return pool[int(random.bounded(quint32(pool.size())))]; };

    // A fixed vocabulary: kanji compounds, words with kana endings,
    // katakana loan words.
    std::vector<QString> words;
    for (int i = 0; i < 800; ++i) {
        QString word;
        const int kind = int(random.bounded(10));
        // Six words in ten are two kanji, a quarter of these with a third; three in ten are a
        // kanji with one or two hiragana; the rest are 3 to 6 katakana. Nothing stops a word from
        // turning up twice.
        if (kind < 6) {
            word = QString(any(kanji)) + any(kanji);
            if (random.bounded(4) == 0)
                word += any(kanji);
        } else if (kind < 9) {
            word = QString(any(kanji)) + any(hiragana);
            if (random.bounded(2) == 0)
                word += any(hiragana);
        } else {
            const int n = 3 + int(random.bounded(4));
            for (int k = 0; k < n; ++k)
                word += any(katakana);
        }
        words.push_back(word);
    }
    // Rank is the order in which the words were made, so it has nothing to do with their kind. The
    // exponent is steeper than for English, which gives the first words a larger share.
    const std::vector<double> zipf = zipfTable(int(words.size()), 1.25);
    constexpr int ParticleCount = int(sizeof Particles / sizeof *Particles);
    constexpr int EndingCount = int(sizeof Endings / sizeof *Endings);

    QString text;
    int year = 2000, month = 1, day = 1;
    // Counts two bytes for each UTF-16 unit, though digits and line ends encode to one; the extra
    // quarter and 4096 bytes make up for those. For 100000 bytes it goes on until 64548 units,
    // 129096 bytes by this count.
    while (text.size() * 2 < size * 5 / 4 + 4096) {
        text += QStringLiteral(u"%1年%2月%3日\r\n").arg(year).arg(month).arg(day);
        const int sentences = 2 + int(random.bounded(8));
        for (int s = 0; s < sentences; ++s) {
            // A sentence is 2 to 5 pairs of word and particle, about one in six followed by a
            // comma, then a last word with its ending.
            const int phrases = 2 + int(random.bounded(4));
            for (int p = 0; p < phrases; ++p) {
                text += words[zipfPick(zipf, random)];
                text += QString::fromUtf16(Particles[random.bounded(ParticleCount)]);
                if (random.bounded(6) == 0)
                    text += QStringLiteral(u"、");
            }
            text += words[zipfPick(zipf, random)];
            text += QString::fromUtf16(Endings[random.bounded(EndingCount)]);
            text += QStringLiteral(u"。");
            if (random.bounded(3) == 0)
                text += QStringLiteral(u"\r\n");
        }
        text += QStringLiteral(u"\r\n\r\n");
        // Months end at day 28, so every date exists without a calendar: 28 December 2000 is
        // followed by 1 January 2001.
        if (++day > 28) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    // Qt has no enum value for this encoding, so it is looked up by name. Kanji and kana come out
    // as two bytes each, ASCII as one.
    QStringEncoder encoder("windows-31j");
    QByteArray bytes = encoder.encode(text);
    // `size` counts bytes, not characters, so the cut can leave the first half of a two-byte
    // character at the end.
    bytes.truncate(size);
    return bytes;
}

} // namespace

QByteArray BenchText::english(qsizetype size)
{
    return englishProse(size);
}

QByteArray BenchText::japanese(qsizetype size)
{
    return japaneseProse(size);
}

} // namespace Quillory
