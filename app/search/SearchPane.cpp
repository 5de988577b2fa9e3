/*
 * Builds the results pane as one column of fixed width, in which the list takes the height the
 * other parts leave over. No signal is connected and no model set here: SearchController does both
 * through the public members, and its showStatus() fills the status text and drives the progress
 * bar.
 */
#include "app/search/SearchPane.h"

#include "app/search/SearchResultDelegate.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace Quillory {

SearchPane::SearchPane(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("SearchPane"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFixedWidth(Width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    auto *head = new QHBoxLayout;
    TitleLabel = new QLabel(QStringLiteral("検索"), this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    CloseButton = new QToolButton(this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setText(QStringLiteral("×"));
    CloseButton->setToolTip(QStringLiteral("検索結果を閉じる"));
    CloseButton->setAutoRaise(true);
    // The stretch of 1 gives the title all spare width and so keeps the close button at the right
    // edge.
    head->addWidget(TitleLabel, 1);
    head->addWidget(CloseButton);
    column->addLayout(head);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    column->addWidget(StatusLabel);

    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setTextVisible(false);
    Progress->setFixedHeight(8);
    // Out of sight until showStatus() finds a sweep running.
    Progress->hide();
    column->addWidget(Progress);

    KanaCheckBox = new QCheckBox(QStringLiteral("ひらがなとカタカナを区別しない(&K)"), this);
    KanaCheckBox->setObjectName(QStringLiteral("KanaCheckBox"));
    column->addWidget(KanaCheckBox);

    ResultsList = new QListView(this);
    ResultsList->setObjectName(QStringLiteral("ResultsList"));
    // A view does not take ownership of its delegate; having the list as parent is what deletes
    // it.
    ResultsList->setItemDelegate(new SearchResultDelegate(ResultsList));
    ResultsList->setSelectionMode(QAbstractItemView::SingleSelection);
    ResultsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The delegate shortens long lines to the row's width, so there is nothing to scroll to
    // sideways.
    ResultsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(ResultsList, 1);
}

} // namespace Quillory
