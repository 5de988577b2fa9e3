#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Quillory {

// The lines two texts share and the lines that differ, for showing a
// person how two versions of an entry part.
namespace LineDiff {

struct Line
{
    enum Kind { Same, Removed, Added };
    Kind kind;
    QString text;
    friend bool operator==(const Line &, const Line &) = default;
};

// From `before` to `after`, line by line, as few removed and added
// lines as a longest common run allows. Very long differing middles
// (beyond MaxCells comparisons) are shown as removed and added whole.
QList<Line> compare(const QStringList &before, const QStringList &after);

// Two whole texts compared line by line. A line break ends a line rather
// than starting one, so a final break is no line of its own: "a" and
// "a\n" hold the same one line, "a\n" against "a\nb" adds just "b", and
// an empty text holds no line at all. CR LF counts as one break, as the
// files hold it.
QList<Line> compareTexts(const QString &before, const QString &after);

// The difference as text: "  " before a shared line, "- " before a
// removed one, "+ " before an added one.
QString toText(const QList<Line> &lines);

inline constexpr qint64 MaxCells = 4'000'000;

} // namespace LineDiff

} // namespace Quillory
