#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace Quillory {

// What a person typed, as the search uses it: words separated by blanks
// (ASCII blanks and tabs, the full-width blank), each folded; an entry
// matches when it holds every word. With kanaAlike, hiragana and katakana
// are equal too (the words then hold hiragana only).
class SearchQuery final
{
public:
    SearchQuery() = default;
    SearchQuery(QStringView typed, bool kanaAlike);

    bool isEmpty() const { return m_words.isEmpty(); }
    const QList<QString> &words() const { return m_words; }
    bool kanaAlike() const { return m_kanaAlike; }
    const QString &typed() const { return m_typed; }

private:
    QString m_typed;
    QList<QString> m_words;
    bool m_kanaAlike = false;
};

} // namespace Quillory
