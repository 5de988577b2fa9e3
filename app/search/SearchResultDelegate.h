#pragma once

#include <QStyledItemDelegate>

namespace Quillory {

// Draws a row of the results list: the entry's date (or title) with what
// the row tells of it beside it, and under it the text around the first
// match with the match marked; headings and notes as one line.
class SearchResultDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SearchResultDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The background of a marked match.
    static QColor markColor();
};

} // namespace Quillory
