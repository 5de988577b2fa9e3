#pragma once

#include <QDialog>

class QPushButton;
class QTextBrowser;

namespace Quillory {

// A short guide to the program, in the program itself: read beside the
// main window (it does not hold the other windows up) and closed when done.
class GuideWindow final : public QDialog
{
    Q_OBJECT

public:
    explicit GuideWindow(QWidget *parent = nullptr);

    QTextBrowser *GuideText;
    QPushButton *CloseButton;

    // The guide as HTML.
    static QString html();
};

} // namespace Quillory
