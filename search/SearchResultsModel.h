#pragma once

#include "search/CorpusSnapshot.h"
#include "search/SearchResults.h"
#include "search/Snippet.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QDate>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Quillory {

// The rows of the results list: the answer to a query, or, while the field
// is empty, the section "過去のこの日" (its heading, then the entries of
// the month and day looked at in earlier years). Texts are made when a row is
// first shown: an answer may hold every entry of the journal.
class SearchResultsModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // Kind
        TitleRole, // QByteArray, the entry's title
        SnippetRole, // QString
        MarkStartRole, // qsizetype in the snippet
        MarkLengthRole,
        CountRole, // int, matches in the entry
        MissingRole, // bool: the day is not in the tree
        YearsAgoRole, // int, on this day
    };
    enum class Kind { Result, Heading, Note };
    Q_ENUM(Kind)

    // inTree says whether the tree has a node for a title.
    explicit SearchResultsModel(std::function<bool(const QByteArray &title)> inTree, QObject *parent = nullptr);

    void showResults(std::shared_ptr<const SearchResults> results);
    // The entries of day's month and day in years before day's; how long
    // ago each was is counted from today.
    void showOnThisDay(std::shared_ptr<const CorpusSnapshot> snapshot, QDate day, QDate today);
    void clear();
    // The tree changed: which rows are missing from it may have too.
    void treeChanged();

    bool showsResults() const { return bool(m_results); }
    const SearchResults *results() const { return m_results.get(); }
    // The matches of every result together.
    qint64 matchCount() const { return m_matchCount; }
    // The first row that opens an entry, or -1.
    int firstEntryRow() const;
    bool opensEntry(int row) const;
    // Where a move of `by` rows from `row` lands (the arrow keys move by
    // one, the page keys by a page): past headings and notes in the
    // direction of the move, never beyond either end; -1 when no row there
    // opens an entry. A move from no row (-1) starts just before the first
    // entry, so that Down chooses it.
    int step(int row, int by) const;
    // The row of the entry with this title, or -1.
    int rowOf(const QByteArray &title) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // How a result names its entry: the date with its day of the week, or
    // the title.
    static QString shownTitle(const EntryRecord &entry);
    // How matches are counted where they are shown: places in the text
    // (か所), never entries (件).
    static QString matchesText(qint64 count);
    // What a result whose day is missing from the tree says of it.
    static constexpr QStringView MissingNote = u"（ツリーにない日）";

private:
    struct Row
    {
        Kind kind = Kind::Result;
        const CorpusChunk *chunk = nullptr;
        const EntryRecord *entry = nullptr;
        const SearchHit *hit = nullptr;
        QString text; // headings and notes
    };
    Row rowAt(int row) const;
    const Snippet &snippetOf(int row) const;
    int yearsAgo(const EntryRecord &entry) const;

    std::function<bool(const QByteArray &)> m_inTree;
    std::shared_ptr<const SearchResults> m_results;
    std::shared_ptr<const CorpusSnapshot> m_snapshot;
    std::vector<Row> m_rows; // this day in earlier years
    QDate m_today;
    qint64 m_matchCount = 0;
    mutable QHash<int, Snippet> m_snippets;
};

} // namespace Quillory
