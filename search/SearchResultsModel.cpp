/*
 * Presents either the hits of a search or the entries of one day in earlier years as a flat list.
 * While m_results is set, rows are made from its hits on demand; otherwise they come from m_rows,
 * which can also hold a heading and a note. showResults, showOnThisDay and clear switch between
 * the two inside a model reset. Rows hold plain pointers into chunks, which m_results or
 * m_snapshot keeps alive.
 */
#include "search/SearchResultsModel.h"

#include "platform/Cp932.h"
#include "search/OnThisDay.h"

#include <algorithm>

namespace Quillory {

namespace {

// Monday comes first because QDate counts the days of the week from 1 for Monday: a Wednesday is 3
// and takes index 2.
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
    return title + QStringLiteral("（%1）").arg(QString::fromUtf16(WeekDays[entry.date().dayOfWeek() - 1]));
}

QString SearchResultsModel::matchesText(qint64 count)
{
    return QStringLiteral("%1か所").arg(count);
}

// results must not be null, as its hits are counted at once.
void SearchResultsModel::showResults(std::shared_ptr<const SearchResults> results)
{
    beginResetModel();
    // Snippets are kept by row number, so those of the old rows would show up under the new ones.
    m_snippets.clear();
    m_rows.clear();
    m_snapshot.reset();
    // The rows are the answer's hits themselves: an answer may hold every
    // entry of the journal, and a row of its own for each would double it.
    m_results = std::move(results);
    m_matchCount = 0;
    for (const SearchHit &hit : m_results->hits)
        m_matchCount += hit.count;
    endResetModel();
}

void SearchResultsModel::showOnThisDay(std::shared_ptr<const CorpusSnapshot> snapshot, QDate day, QDate today)
{
    beginResetModel();
    m_snippets.clear();
    m_rows.clear();
    // rowCount and rowAt go by m_results first; left set, it would hide the rows built below.
    m_results.reset();
    m_matchCount = 0;
    m_snapshot = std::move(snapshot);
    m_today = today;
    // Another day than today is named: "この日" would be taken for today.
    const bool isToday = day == today;
    const QString heading = isToday ? QStringLiteral("過去のこの日（%1月%2日）").arg(day.month()).arg(day.day())
                                    : QStringLiteral("過去の%1月%2日").arg(day.month()).arg(day.day());
    m_rows.push_back(Row{Kind::Heading, nullptr, nullptr, nullptr, heading});
    const std::vector<CorpusSnapshot::Ref> found = OnThisDay::find(*m_snapshot, day);
    for (const CorpusSnapshot::Ref &r : found)
        m_rows.push_back(Row{Kind::Result, r.chunk, r.entry, nullptr, {}});
    if (found.empty()) {
        const QString none = isToday ? QStringLiteral("これまでの年のこの日に書いた日記はありません")
                                     : QStringLiteral("%1年より前の%2月%3日に書いた日記はありません")
                                           .arg(day.year())
                                           .arg(day.month())
                                           .arg(day.day());
        // The note is a row of its own, so the list says why nothing follows the heading.
        m_rows.push_back(Row{Kind::Note, nullptr, nullptr, nullptr, none});
    }
    endResetModel();
}

void SearchResultsModel::clear()
{
    beginResetModel();
    m_snippets.clear();
    m_rows.clear();
    m_results.reset();
    m_matchCount = 0;
    m_snapshot.reset();
    endResetModel();
}

void SearchResultsModel::treeChanged()
{
    // An empty list has no valid first and last index to name, so nothing is signalled then.
    if (const int rows = rowCount())
        Q_EMIT dataChanged(index(0), index(rows - 1), {MissingRole});
}

int SearchResultsModel::firstEntryRow() const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (rowAt(row).kind == Kind::Result)
            return row;
    }
    return -1;
}

bool SearchResultsModel::opensEntry(int row) const
{
    return row >= 0 && row < rowCount() && rowAt(row).kind == Kind::Result;
}

// Finds the entry row that lies by rows from row, or -1 when there is none to go to. Steps are cut
// off at the ends of the list: 10 down from row 2 of 5 gives row 4.
int SearchResultsModel::step(int row, int by) const
{
    const int rows = rowCount();
    if (rows == 0 || by == 0)
        return -1;
    // Without a current row the step starts just before the first entry. With a heading at 0 and
    // an entry at 1, from is 0 and a step of 1 lands on the entry.
    const int from = row >= 0 ? row : firstEntryRow() - 1;
    const int direction = by > 0 ? 1 : -1;
    int next = std::clamp(from + by, 0, rows - 1);
    // A row that opens nothing is passed over in the direction of the step. Going up from the
    // first entry reaches the heading at the edge, and the answer is -1.
    while (!opensEntry(next) && next + direction >= 0 && next + direction < rows)
        next += direction;
    return opensEntry(next) ? next : -1;
}

int SearchResultsModel::rowOf(const QByteArray &title) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const Row r = rowAt(row);
        // Headings and notes have no entry, hence the test before the title is compared.
        if (r.entry && r.entry->title == title)
            return row;
    }
    return -1;
}

int SearchResultsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_results ? m_results->hits.size() : m_rows.size());
}

// Gives both kinds of content one form, without checking the range: callers must pass a row below
// rowCount(). Only rows of a search have a hit.
SearchResultsModel::Row SearchResultsModel::rowAt(int row) const
{
    if (!m_results)
        return m_rows[size_t(row)];
    const SearchHit &hit = m_results->hits[size_t(row)];
    const CorpusChunk &chunk = m_results->chunkOf(hit);
    return Row{Kind::Result, &chunk, &chunk.entries[hit.entry], &hit, {}};
}

Qt::ItemFlags SearchResultsModel::flags(const QModelIndex &index) const
{
    // The list's root is no row.
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headings and notes stay enabled but cannot be selected.
    if (!opensEntry(index.row()))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// An entry of 2019 gives 5 when today is in 2024. 0 also stands for an undated entry or an unset
// today, and the spoken text leaves it out.
int SearchResultsModel::yearsAgo(const EntryRecord &entry) const
{
    return entry.isDated() && m_today.isValid() ? m_today.year() - entry.date().year() : 0;
}

// Made when a row is first asked for and kept until the next reset, since several roles of one row
// need the same snippet. Without a hit only the text is set, from the entry's first line. Callers
// take what they need from the reference at once, before another row is inserted.
const Snippet &SearchResultsModel::snippetOf(int row) const
{
    auto it = m_snippets.find(row);
    if (it != m_snippets.end())
        return *it;
    const Row r = rowAt(row);
    Snippet s;
    if (r.hit)
        s = Snippet::around(*r.chunk, *r.entry, r.hit->first, r.hit->length);
    else
        s.text = Snippet::firstLine(*r.chunk, *r.entry);
    return *m_snippets.insert(row, s);
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row r = rowAt(index.row());
    if (role == KindRole)
        return int(r.kind);
    // Past this point r.entry is set, which the roles below rely on.
    if (r.kind != Kind::Result)
        return role == Qt::DisplayRole ? QVariant(r.text) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return shownTitle(*r.entry);
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: {
        // Everything the row shows, for those who hear it read.
        QString said = shownTitle(*r.entry);
        if (m_inTree && !m_inTree(r.entry->title))
            said += MissingNote;
        if (r.hit)
            said += QStringLiteral("　") + matchesText(r.hit->count);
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
        // Without an inTree function no entry counts as missing.
        return m_inTree ? !m_inTree(r.entry->title) : false;
    case YearsAgoRole:
        return yearsAgo(*r.entry);
    default:
        return {};
    }
}

} // namespace Quillory
