/*
 * Offers one flat list of rows to a view, filled either from a search's results or from the
 * entries of earlier years on a given day. The rows hold bare pointers into the results or the
 * snapshot, so the model keeps a shared pointer to whichever it shows. Each way of filling or
 * clearing the list runs inside a model reset and empties m_snippets, which caches by row number.
 * data serves the rows by role and asks m_inTree afresh whether an entry is in the tree;
 * treeChanged tells the view to ask again.
 */
#include "SearchResultsModel.h"

#include "Cp932.h"
#include "OnThisDay.h"

namespace {

const char16_t *const WeekDays[] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};

} // namespace

SearchResultsModel::SearchResultsModel(std::function<bool(const QByteArray &)> inTree, QObject *parent)
    : QAbstractListModel(parent)
    , m_inTree(std::move(inTree))
{
}

QString SearchResultsModel::shownTitle(const EntryRecord &entry)
{
    const QString title = Cp932::decode(entry.title);
    if (!entry.isDated())
        return title;
    // dayOfWeek counts from 1 for Monday to 7 for Sunday, and the table starts with Monday: a
    // Wednesday gives 3, so index 2, 水.
    return title + QStringLiteral("（%1）").arg(QString::fromUtf16(WeekDays[entry.date().dayOfWeek() - 1]));
}

// results must not be null, since its hits are read at once.
void SearchResultsModel::showResults(std::shared_ptr<const SearchResults> results)
{
    beginResetModel();
    m_snippets.clear();
    // The rows go before the results or snapshot they point into are released.
    m_rows.clear();
    m_snapshot.reset();
    m_results = std::move(results);
    m_rows.reserve(m_results->hits.size());
    for (const SearchHit &hit : m_results->hits) {
        const CorpusChunk &chunk = m_results->chunkOf(hit);
        m_rows.push_back(Row{Kind::Result, &chunk, &chunk.entries[hit.entry], &hit, {}});
    }
    endResetModel();
}

void SearchResultsModel::showOnThisDay(std::shared_ptr<const CorpusSnapshot> snapshot, QDate today)
{
    beginResetModel();
    m_snippets.clear();
    m_rows.clear();
    m_results.reset();
    m_snapshot = std::move(snapshot);
    m_today = today;
    // The heading takes row 0, so the first entry is in row 1 here; firstEntryRow finds it for
    // either kind of list.
    m_rows.push_back(Row{Kind::Heading, nullptr, nullptr, nullptr,
                         QStringLiteral("過去のこの日（%1月%2日）").arg(today.month()).arg(today.day())});
    const std::vector<CorpusSnapshot::Ref> found = OnThisDay::find(*m_snapshot, today);
    for (const CorpusSnapshot::Ref &r : found)
        m_rows.push_back(Row{Kind::Result, r.chunk, r.entry, nullptr, {}});
    if (found.empty())
        m_rows.push_back(
            Row{Kind::Note, nullptr, nullptr, nullptr, QStringLiteral("これまでの年のこの日に書いた日記はありません")});
    endResetModel();
}

void SearchResultsModel::clear()
{
    beginResetModel();
    m_snippets.clear();
    m_rows.clear();
    m_results.reset();
    m_snapshot.reset();
    endResetModel();
}

void SearchResultsModel::treeChanged()
{
    // An empty list has no last row to name, so nothing is sent. The rows themselves stay, and no
    // reset disturbs the view's selection.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {MissingRole});
}

// Returns -1 when no row is an entry, as after clear or when only a heading and a note are shown.
int SearchResultsModel::firstEntryRow() const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].kind == Kind::Result)
            return int(i);
    }
    return -1;
}

bool SearchResultsModel::opensEntry(int row) const
{
    // A negative row, as an invalid index has, is refused before the cast to an unsigned type.
    return row >= 0 && size_t(row) < m_rows.size() && m_rows[size_t(row)].kind == Kind::Result;
}

int SearchResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

Qt::ItemFlags SearchResultsModel::flags(const QModelIndex &index) const
{
    // The heading and the note are enabled but cannot be selected.
    if (!opensEntry(index.row()))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// 0 stands for nothing to tell: an undated entry, no day set, or the same year. With a day in
// 2024, an entry of 2021 gives 3.
int SearchResultsModel::yearsAgo(const EntryRecord &entry) const
{
    return entry.isDated() && m_today.isValid() ? m_today.year() - entry.date().year() : 0;
}

// Makes the snippet on first request, so filling a long list reads no entry text for it. The
// reference points into the cache, which is emptied with the rows; callers take what they need at
// once.
const Snippet &SearchResultsModel::snippetOf(int row) const
{
    auto it = m_snippets.find(row);
    if (it != m_snippets.end())
        return *it;
    const Row &r = m_rows[size_t(row)];
    Snippet s;
    // A search row shows the text around its first match, while a row without a hit shows the
    // entry's first line.
    if (r.hit)
        s = Snippet::around(*r.chunk, *r.entry, r.hit->first, r.hit->length);
    else
        s.text = Snippet::firstLine(*r.chunk, *r.entry);
    return *m_snippets.insert(row, s);
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const Row &r = m_rows[size_t(index.row())];
    if (role == KindRole)
        return int(r.kind);
    // Headings and notes have null chunk, entry and hit pointers, so they must be answered before
    // the roles below, which follow r.entry.
    if (r.kind != Kind::Result)
        return role == Qt::DisplayRole ? QVariant(r.text) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return shownTitle(*r.entry);
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: {
        // Everything the row shows, for those who hear it read.
        QString said = shownTitle(*r.entry);
        // Without an m_inTree function no entry counts as missing.
        if (m_inTree && !m_inTree(r.entry->title))
            said += MissingNote;
        if (r.hit)
            said += QStringLiteral("　%1件").arg(r.hit->count);
        else if (const int ago = yearsAgo(*r.entry))
            said += QStringLiteral("　%1年前").arg(ago);
        return said + QStringLiteral("　") + snippetOf(index.row()).text;
    }
    case TitleRole:
        return r.entry->title;
    case SnippetRole:
        return snippetOf(index.row()).text;
    case MarkStartRole:
        return snippetOf(index.row()).markStart;
    case MarkLengthRole:
        return snippetOf(index.row()).markLength;
    case CountRole:
        return r.hit ? int(r.hit->count) : 0;
    case MissingRole:
        return m_inTree ? !m_inTree(r.entry->title) : false;
    case YearsAgoRole:
        return yearsAgo(*r.entry);
    default:
        return {};
    }
}
