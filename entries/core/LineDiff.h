#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The lines two texts share and the lines that differ, for showing a
// person how two versions of an entry part.
class LineDiff final
{
public:
    LineDiff() = delete;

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
    static QList<Line> compare(const QStringList &before, const QStringList &after);

    // The difference as text: "  " before a shared line, "- " before a
    // removed one, "+ " before an added one.
    static QString toText(const QList<Line> &lines);

    static constexpr qint64 MaxCells = 4'000'000;
};
