#pragma once

#include "entries/core/LineDiff.h"

#include <QColor>
#include <QDialog>

class QLabel;
class QPalette;
class QPlainTextEdit;

namespace Quillory {

// Shows how two versions of an entry differ, line by line, in a window of
// its own that changes nothing. Removed lines have a reddish, added lines a
// greenish background, mixed into the palette's own base so that they read
// in a dark palette as in a light one; each line keeps its "- " or "+ " as
// well, for whoever cannot tell the colours apart and for copying.
class DifferenceView final : public QDialog
{
    Q_OBJECT

public:
    // beforeName and afterName name the two sides ("-" and "+") in the
    // header; lines come from LineDiff.
    DifferenceView(const QString &title, const QString &beforeName, const QString &afterName,
                   const QList<LineDiff::Line> &lines, QWidget *parent = nullptr);

    // The backgrounds of removed and added lines in a palette.
    static QColor removedColour(const QPalette &palette);
    static QColor addedColour(const QPalette &palette);
    // The header line that names one side, on that side's colour.
    enum class Side { Before, After };
    static QLabel *sideLabel(Side side, const QString &name, QWidget *parent);
    // Puts the lines into a read-only text as this window shows them: each
    // with its mark, removed and added ones on their colours. Returns
    // whether the two texts hold the same lines.
    static bool fill(QPlainTextEdit *text, const QList<LineDiff::Line> &lines);

    QLabel *BeforeLabel;
    QLabel *AfterLabel;
    // Said instead of the lines when the two texts hold the same lines.
    QLabel *SameLabel;
    QPlainTextEdit *Text;
};

} // namespace Quillory
