/*
 * Fills a dialog with the kept versions of the journal and reports the one chosen for opening.
 * refresh reads the versions into m_versions and builds one tree row for each in the same order,
 * so a row's index is also the version's index. openSelected relies on that to turn the current
 * row back into a version, which it sends out through openRequested; opening it is left to the
 * receiver. The constructor connects the buttons and the tree to these two methods and fills the
 * list as its last step.
 */
#include "app/KeptVersionsWindow.h"

#include "entries/core/KeptVersions.h"
#include "entries/core/RecoveryStore.h"
#include "platform/Cp932.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quillory {

namespace {

// Columns stands last, so its value, 5, is the number of columns. A new column goes before it and
// needs a header label at the same position in the constructor.
enum Column { Entry, Kind, Made, Size, KeptUntil, Columns };

} // namespace

KeptVersionsWindow::KeptVersionsWindow(const QString &journal, QWidget *parent)
    : QDialog(parent)
    , SummaryLabel(new QLabel)
    , VersionTree(new QTreeWidget)
    , OpenButton(new QPushButton(QStringLiteral("日記を開いて見る(&O)")))
    , RefreshButton(new QPushButton(QStringLiteral("最新の状態にする(&R)")))
    , m_journal(journal)
{
    setObjectName(QStringLiteral("KeptVersionsWindow"));
    setWindowTitle(QStringLiteral("残してある版の一覧"));
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    VersionTree->setObjectName(QStringLiteral("VersionTree"));
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setTextFormat(Qt::PlainText);
    VersionTree->setColumnCount(Columns);
    VersionTree->setHeaderLabels({QStringLiteral("日記"), QStringLiteral("種類"), QStringLiteral("作られた日時"),
                                  QStringLiteral("大きさ"), QStringLiteral("保存期限")});
    VersionTree->setRootIsDecorated(false);
    VersionTree->setAllColumnsShowFocus(true);
    VersionTree->setUniformRowHeights(true);
    VersionTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(OpenButton, QDialogButtonBox::ActionRole);
    buttons->addButton(RefreshButton, QDialogButtonBox::ActionRole);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる(&C)"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(OpenButton, &QPushButton::clicked, this, &KeptVersionsWindow::openSelected);
    connect(RefreshButton, &QPushButton::clicked, this, &KeptVersionsWindow::refresh);
    // A row activated by mouse or keyboard takes the same path as the button; the item and column
    // the signal carries are dropped, because openSelected looks at the current item itself.
    connect(VersionTree, &QTreeWidget::itemActivated, this, &KeptVersionsWindow::openSelected);
    connect(VersionTree, &QTreeWidget::currentItemChanged, this,
            [this] { OpenButton->setEnabled(VersionTree->currentItem() != nullptr); });

    auto *column = new QVBoxLayout(this);
    column->addWidget(SummaryLabel);
    column->addWidget(VersionTree, 1);
    column->addWidget(buttons);
    resize(720, 420);
    // This comes last because refresh writes to the columns, the label and the button set up
    // above.
    refresh();
}

void KeptVersionsWindow::refresh()
{
    // The list is replaced together with the rows below; changing one without the other would make
    // openSelected send the wrong version.
    m_versions = KeptVersions::all(RecoveryStore(m_journal));
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    VersionTree->clear();
    for (const KeptVersion &version : std::as_const(m_versions)) {
        auto *item = new QTreeWidgetItem(VersionTree);
        // The title is kept as CP932 bytes and decoded for display alone; m_versions still holds
        // the bytes that go out with the signal.
        item->setText(Entry, Cp932::decode(version.title));
        item->setText(Kind, KeptVersions::kindName(version.kind));
        item->setText(Made, japanese.toString(version.when, QStringLiteral("yyyy年M月d日 H:mm")));
        item->setText(Size, QStringLiteral("%1 バイト").arg(japanese.toString(version.bytes)));
        item->setTextAlignment(Size, Qt::AlignRight | Qt::AlignVCenter);
        // Without a valid date the cell stays blank.
        if (version.keptUntil.isValid())
            item->setText(KeptUntil, japanese.toString(version.keptUntil, QStringLiteral("M月d日まで")));
    }
    if (m_versions.isEmpty()) {
        SummaryLabel->setText(QStringLiteral("残してある版はありません。日記が別の版と出会ったとき（ほかのプログラムの"
                                             "書き換え、同期ツールの競合、保存されなかった文章）にここに並びます。"));
    } else {
        SummaryLabel->setText(QStringLiteral("日記のほかの版が %1 つ残してあります。開くと、その日記の画面で"
                                             "文章を比べたり取り込んだりできます。")
                                  .arg(m_versions.size()));
        // The first row becomes current after each refresh, so the button has something to open at
        // once; an earlier selection is not restored.
        VersionTree->setCurrentItem(VersionTree->topLevelItem(0));
    }
    // Set outright, so that the button's state does not depend on whether clearing the tree
    // reported a change of the current item.
    OpenButton->setEnabled(!m_versions.isEmpty());
}

void KeptVersionsWindow::openSelected()
{
    // With no current item the index is -1, and the check below returns without a signal.
    const int row = VersionTree->indexOfTopLevelItem(VersionTree->currentItem());
    if (row < 0 || row >= m_versions.size())
        return;
    Q_EMIT openRequested(m_versions.at(row));
}

} // namespace Quillory
