/*
 * Turns two texts into one list of shared, removed and added lines. compareTexts splits the texts
 * and hands them to compare, which sets the common start and end aside and lines up only the
 * middle through a table of common-run lengths; toText prints such a list.
 */
#include "entries/core/LineDiff.h"

#include <vector>

namespace Quillory {

QList<LineDiff::Line> LineDiff::compare(const QStringList &before, const QStringList &after)
{
    // What both start and end with needs no table.
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    // Lines already in head are not counted again: one line "a" against two lines "a" gives head 1
    // and tail 0, so one added line remains and n cannot fall below 0.
    while (tail < before.size() - head && tail < after.size() - head
           && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const qsizetype n = before.size() - head - tail;
    const qsizetype m = after.size() - head - tail;

    QList<Line> out;
    for (qsizetype i = 0; i < head; ++i)
        out.append({Line::Same, before[i]});

    // The table grows with n times m, 2000 by 2000 being the largest square allowed; past that no
    // alignment is sought.
    if (n * m > MaxCells) {
        for (qsizetype i = 0; i < n; ++i)
            out.append({Line::Removed, before[head + i]});
        for (qsizetype j = 0; j < m; ++j)
            out.append({Line::Added, after[head + j]});
    } else {
        // lcs[i][j]: the longest common run of before[i..] and after[j..].
        std::vector<int> lcs(size_t((n + 1) * (m + 1)), 0);
        const auto at = [m](qsizetype i, qsizetype j) { return size_t(i * (m + 1) + j); };
        // Filled from the end, as each cell reads those below and to the right; the extra row and
        // column of zeros stand for an exhausted side.
        for (qsizetype i = n - 1; i >= 0; --i) {
            for (qsizetype j = m - 1; j >= 0; --j) {
                lcs[at(i, j)] = before[head + i] == after[head + j] ? lcs[at(i + 1, j + 1)] + 1
                                                                    : std::max(lcs[at(i + 1, j)], lcs[at(i, j + 1)]);
            }
        }
        qsizetype i = 0;
        qsizetype j = 0;
        // Steps towards the longer remaining run. Between a, b, c and a, x, c only b and x are
        // left: both neighbours hold 0, and the tie puts b out before x comes in.
        while (i < n || j < m) {
            if (i < n && j < m && before[head + i] == after[head + j]) {
                out.append({Line::Same, before[head + i]});
                ++i;
                ++j;
            } else if (i < n && (j == m || lcs[at(i + 1, j)] >= lcs[at(i, j + 1)])) {
                // Removed before added, as a person reads a change.
                out.append({Line::Removed, before[head + i]});
                ++i;
            } else {
                out.append({Line::Added, after[head + j]});
                ++j;
            }
        }
    }

    for (qsizetype i = before.size() - tail; i < before.size(); ++i)
        out.append({Line::Same, before[i]});
    return out;
}

namespace {

QStringList linesOf(const QString &text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = plain.split(u'\n');
    // Splitting an empty text still gives one empty string, so back() has something to look at.
    // Only one is removed: a text ending in two breaks keeps a blank line.
    if (lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QList<LineDiff::Line> LineDiff::compareTexts(const QString &before, const QString &after)
{
    return compare(linesOf(before), linesOf(after));
}

QString LineDiff::toText(const QList<Line> &lines)
{
    QString text;
    for (const Line &line : lines) {
        text += line.kind == Line::Same      ? QStringLiteral("  ")
                : line.kind == Line::Removed ? QStringLiteral("- ")
                                             : QStringLiteral("+ ");
        text += line.text;
        text += u'\n';
    }
    return text;
}

} // namespace Quillory
