/*
 * Renders a line-by-line comparison of two texts as coloured, marked lines, either in a dialog of
 * its own or in a text widget that another window supplies. The static functions hold no state:
 * they derive the colours from a palette, build the two header labels and fill the text widget.
 * The constructor puts them together, and what fill() returns decides whether the line saying that
 * nothing differs is shown. HistoryDialog uses the same functions for its own difference page.
 */
#include "entries/DifferenceView.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace Quillory {

namespace {

// A quarter of the tint over the base: light pink or green on white, a dark
// red or green under light text, so the text keeps the palette's contrast.
QColor tinted(const QPalette &palette, const QColor &tint)
{
    const QColor base = palette.color(QPalette::Base);
    constexpr double share = 0.25;
    // Adding 0.5 before the cut to int rounds to nearest, as the mix never goes below zero. For
    // removed lines on a white base, red gives 255 - 6.25 + 0.5 = 249.25, so 249, and green and
    // blue give 255 - 53.75 + 0.5 = 201.75, so 201.
    const auto mix = [](int from, int to) { return int(from + (to - from) * share + 0.5); };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()), mix(base.blue(), tint.blue()));
}

// Each mark is two characters wide, the blank one too, so that the text after it starts in the
// same column on every line.
QString markOf(LineDiff::Line::Kind kind)
{
    switch (kind) {
    case LineDiff::Line::Removed:
        return QStringLiteral("- ");
    case LineDiff::Line::Added:
        return QStringLiteral("+ ");
    case LineDiff::Line::Same:
        break;
    }
    return QStringLiteral("  ");
}

QLabel *labelOn(const QString &text, const QColor &background, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Names are shown as they are; with Qt's automatic format, one that looks like markup would be
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMargin(4);
    // A label leaves its background to its parent unless told to fill it, and the Window colour
    // set below would not show.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    // The background is mixed from Base, so the writing takes Text, the colour the palette pairs
    // with Base.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Text));
    label->setPalette(palette);
    return label;
}

} // namespace

QColor DifferenceView::removedColour(const QPalette &palette)
{
    return tinted(palette, QColor(230, 40, 40));
}

QColor DifferenceView::addedColour(const QPalette &palette)
{
    return tinted(palette, QColor(30, 180, 60));
}

QLabel *DifferenceView::sideLabel(Side side, const QString &name, QWidget *parent)
{
    const QPalette palette = parent ? parent->palette() : QPalette();
    switch (side) {
    case Side::Before:
        return labelOn(QStringLiteral("- 削除された行: %1").arg(name), removedColour(palette), parent);
    case Side::After:
        break;
    }
    return labelOn(QStringLiteral("+ 追加された行: %1").arg(name), addedColour(palette), parent);
}

// Refills the widget from nothing, so it can be called again for another comparison. An empty list
// leaves one empty line and returns true, since all_of holds for an empty range.
bool DifferenceView::fill(QPlainTextEdit *text, const QList<LineDiff::Line> &lines)
{
    const QPalette palette = text->palette();
    const QColor removed = removedColour(palette);
    const QColor added = addedColour(palette);
    text->clear();
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Marks and text line up in columns, as a difference is read.
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QTextCursor cursor(text->document());
    cursor.beginEditBlock();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LineDiff::Line &line = lines[i];
        // A fresh format for each line: an unchanged line gets one without a background and so
        // does not carry on the colour of the line above.
        QTextBlockFormat format;
        if (line.kind == LineDiff::Line::Removed)
            format.setBackground(removed);
        else if (line.kind == LineDiff::Line::Added)
            format.setBackground(added);
        // A cleared document still has one empty block, which the first line takes over; inserting
        // a block there as well would leave a blank line at the top.
        if (i == 0)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        cursor.insertText(markOf(line.kind) + line.text);
    }
    cursor.endEditBlock();
    // The widget's own cursor is pushed along by the inserted text; moving it back shows the
    // beginning.
    text->moveCursor(QTextCursor::Start);
    return std::all_of(lines.begin(), lines.end(),
                       [](const LineDiff::Line &line) { return line.kind == LineDiff::Line::Same; });
}

DifferenceView::DifferenceView(const QString &title, const QString &beforeName, const QString &afterName,
                               const QList<LineDiff::Line> &lines, QWidget *parent)
    : QDialog(parent)
    , Text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("DifferenceView"));
    setWindowTitle(QStringLiteral("違い: %1").arg(title));
    auto *column = new QVBoxLayout(this);

    BeforeLabel = sideLabel(Side::Before, beforeName, this);
    BeforeLabel->setObjectName(QStringLiteral("BeforeLabel"));
    AfterLabel = sideLabel(Side::After, afterName, this);
    AfterLabel->setObjectName(QStringLiteral("AfterLabel"));
    column->addWidget(BeforeLabel);
    column->addWidget(AfterLabel);

    Text->setObjectName(QStringLiteral("Text"));
    const bool same = fill(Text, lines);
    SameLabel = new QLabel(QStringLiteral("二つの文章の行に違いはありません。"), this);
    SameLabel->setObjectName(QStringLiteral("SameLabel"));
    SameLabel->setVisible(same);
    column->addWidget(SameLabel);
    column->addWidget(Text, 1);

    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it arrives as rejected, not accepted.
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(close);
    resize(640, 480);
}

} // namespace Quillory
