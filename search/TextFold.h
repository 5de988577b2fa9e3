#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace Quillory {

// The form in which text is searched: characters a person takes for the same
// one become one character. Folded as equal:
//   - ASCII upper and lower case;
//   - full-width letters, digits and symbols and their ASCII forms (the
//     full-width blank becomes a blank);
//   - half-width katakana and full-width katakana, a half-width voiced or
//     semi-voiced mark joining the kana before it (ｶﾞ is ガ);
//   - the JIS variants Linux input methods produce and the code page 932
//     characters that stand for them (〜 is ～, − is －, ...).
// Hiragana and katakana stay apart; kana() folds them for the switch that
// makes them equal.
//
// Folding keeps one character for one, except that a half-width kana and its
// mark become one. Origins record every place where the folded character is
// not the original, so that the original text can be shown again.
namespace TextFold {

// A folded character that differs from what the text held: the original
// character, and the mark that joined it (0 when none).
struct Origin
{
    quint32 at; // position in the folded text
    char16_t first;
    char16_t second;
};

// One character, without the joining of marks.
char16_t fold(char16_t c);

// Appends the folded text to out and an origin for each changed
// character (at counted from offset) to origins.
void fold(QStringView text, std::vector<char16_t> &out, std::vector<Origin> &origins, quint32 offset = 0);

// The folded text alone: for queries and for texts compared whole.
QString folded(QStringView text);

// Katakana become hiragana; everything else stays.
inline char16_t kana(char16_t c)
{
    if ((c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE)
        return char16_t(c - 0x60);
    return c;
}

// The original text of folded[from, to), given the origins of the whole
// folded text (sorted by position). With offsets, each original
// character's folded position is appended, so that a range in the
// folded text can be found in what is shown.
QString original(const char16_t *folded, quint32 from, quint32 to, const Origin *origins, size_t originCount,
                 std::vector<quint32> *offsets = nullptr);

// Changes whenever the folding does: a cache made with other rules is
// not used.
quint32 rulesVersion();

} // namespace TextFold

} // namespace Quillory
