#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace Quillory {

// Shows how two versions of an entry differ, line by line (LineDiff's
// text), in a window of its own that changes nothing.
class DifferenceView final : public QDialog
{
    Q_OBJECT

public:
    DifferenceView(const QString &title, const QString &difference, QWidget *parent = nullptr);

    QPlainTextEdit *Text;
};

} // namespace Quillory
