#pragma once

#include <QFrame>

class QCheckBox;
class QLabel;
class QListView;
class QProgressBar;
class QToolButton;

namespace Quillory {

// The results pane beside the entry windows: what the search found (or,
// while the search field is empty, the entries of this day in earlier
// years), how many, and whether the journal is still being read.
class SearchPane final : public QFrame
{
    Q_OBJECT

public:
    explicit SearchPane(QWidget *parent = nullptr);

    QLabel *TitleLabel;
    QToolButton *CloseButton;
    QLabel *StatusLabel;
    QProgressBar *Progress;
    QCheckBox *KanaCheckBox;
    QListView *ResultsList;

    static constexpr int Width = 340;
};

} // namespace Quillory
