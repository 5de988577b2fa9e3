/*
 * Paints the rows of the results list from the model's roles and tells the view how high they are.
 * Headings and notes are drawn as one line of text and leave paint() early. Other rows get the
 * style's background, then a line with the title and a count or an age, then the snippet in up to
 * three pieces with the match on a coloured ground. sizeHint() and paint() share Margin and the
 * gap between the lines, so a change to one has to be made in the other.
 */
#include "app/search/SearchResultDelegate.h"

#include "search/SearchResultsModel.h"

#include <QApplication>
#include <QPainter>

namespace Quillory {

namespace {

constexpr int Margin = 4;

SearchResultsModel::Kind kindOf(const QModelIndex &index)
{
    return SearchResultsModel::Kind(index.data(SearchResultsModel::KindRole).toInt());
}

} // namespace

SearchResultDelegate::SearchResultDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QColor SearchResultDelegate::markColor()
{
    return QColor(255, 226, 110);
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int line = option.fontMetrics.height();
    const int lines = kindOf(index) == SearchResultsModel::Kind::Result ? 2 : 1;
    return QSize(200, lines * line + 2 * Margin + (lines - 1) * 2);
}

void SearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const SearchResultsModel::Kind kind = kindOf(index);
    painter->save();
    const QRect area = option.rect.adjusted(Margin, Margin, -Margin, -Margin);

    if (kind == SearchResultsModel::Kind::Heading) {
        painter->fillRect(option.rect, option.palette.alternateBase());
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->restore();
        return;
    }
    if (kind == SearchResultsModel::Kind::Note) {
        painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->restore();
        return;
    }

    opt.text.clear();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // On a selected row the greyed colour gives way to the highlighted text colour, which the
    // palette pairs with the selection's background.
    const QColor quiet = selected ? text : option.palette.color(QPalette::Disabled, QPalette::Text);
    const QFontMetrics fm(option.font);
    const int line = fm.height();

    // First line: the date, and at the right what the row says of it.
    const int count = index.data(SearchResultsModel::CountRole).toInt();
    const int yearsAgo = index.data(SearchResultsModel::YearsAgoRole).toInt();
    QString right;
    // A match count goes before the age: a count of 0 and 3 years give 3年前, and with both at 0 the
    // right side stays empty and takes no width.
    if (count > 0)
        right = SearchResultsModel::matchesText(count);
    else if (yearsAgo > 0)
        right = QStringLiteral("%1年前").arg(yearsAgo);
    const int rightWidth = fm.horizontalAdvance(right);
    QRect first(area.left(), area.top(), area.width(), line);
    painter->setPen(quiet);
    painter->drawText(first, Qt::AlignRight | Qt::AlignVCenter, right);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(text);
    const QString title = index.data().toString();
    const QFontMetrics bfm(bold);
    // In an area 300 wide with 60 taken at the right, the title has 300 - 60 - 4 = 236. It is
    // shortened with the bold font's metrics because it is drawn in bold.
    const int titleRoom = area.width() - rightWidth - Margin;
    const QString shownTitle = bfm.elidedText(title, Qt::ElideRight, titleRoom);
    painter->drawText(QRect(first.left(), first.top(), titleRoom, line), Qt::AlignLeft | Qt::AlignVCenter, shownTitle);
    if (index.data(SearchResultsModel::MissingRole).toBool()) {
        // The note gets what the title left: of a room of 236, a title 100 wide leaves 132 after
        // the margin. A title that fills the room would leave less than nothing, hence the max
        // with 0.
        const int x = first.left() + bfm.horizontalAdvance(shownTitle) + Margin;
        painter->setFont(option.font);
        painter->setPen(quiet);
        painter->drawText(QRect(x, first.top(), std::max(0, first.left() + titleRoom - x), line),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(SearchResultsModel::MissingNote.toString(), Qt::ElideRight,
                                        std::max(0, first.left() + titleRoom - x)));
    }

    // Second line: the text around the match, the match marked.
    painter->setFont(option.font);
    const QString snippet = index.data(SearchResultsModel::SnippetRole).toString();
    const qsizetype markStart = index.data(SearchResultsModel::MarkStartRole).toLongLong();
    const qsizetype markLength = index.data(SearchResultsModel::MarkLengthRole).toLongLong();
    // bottom() of a QRect is its last pixel row, so adding 3 leaves the 2 free pixels that
    // sizeHint() counts.
    const QRect second(area.left(), first.bottom() + 3, area.width(), line);
    // Only the last piece is shortened to fit; the clip cuts off a first or marked piece that is
    // too wide. The final restore() lifts it.
    painter->setClipRect(second);
    int x = second.left();
    // For the snippet abcdef with a mark at 2 of length 3 the pieces are ab, cde and f. With start
    // and length both 0 the first two are empty and the whole snippet is drawn as plain text.
    const QString pieces[3] = {snippet.left(markStart), snippet.mid(markStart, markLength),
                               snippet.mid(markStart + markLength)};
    for (int i = 0; i < 3 && x < second.right(); ++i) {
        const QString &piece = pieces[i];
        if (piece.isEmpty())
            continue;
        const int room = second.right() - x;
        const QString shown = i == 2 ? fm.elidedText(piece, Qt::ElideRight, room) : piece;
        const int width = fm.horizontalAdvance(shown);
        if (i == 1) {
            painter->fillRect(QRect(x, second.top(), width, line), markColor());
            // Black whatever the palette or selection, since the mark's ground is a fixed light
            // colour.
            painter->setPen(QColor(Qt::black));
        } else {
            painter->setPen(text);
        }
        painter->drawText(QRect(x, second.top(), width + 1, line), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += width;
    }
    painter->restore();
}

} // namespace Quillory
