/*
 * Lists the recorded versions of one entry and shows the selected one, both as its text and as its
 * difference from the text now in the entry's window, which it can be made to replace. refresh()
 * reads the list from the store and selects a row; the selection signal then runs showSelected(),
 * which reads that version into m_read and sets the pages and the button from it. take() hands
 * over what m_read holds, so the text taken is the text shown. The rows of the list and m_versions
 * run in parallel, and selected() relies on that.
 */
#include "entries/HistoryDialog.h"

#include "entries/DifferenceView.h"
#include "entries/core/EntryDocument.h"
#include "entries/core/LineDiff.h"
#include "platform/AppError.h"
#include "platform/Cp932.h"
#include "platform/ErrorBox.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quillory {

namespace {

// Column indexes of the list; their order has to match the header labels set in the constructor.
enum Column { TimeColumn, WhoColumn, SizeColumn };

} // namespace

// Most widgets are made without a parent and get one when a layout, tab widget or splitter takes
// them in. The document is only pointed to, not owned.
HistoryDialog::HistoryDialog(EntryDocument *document, const QString &storeFile, QWidget *parent)
    : QDialog(parent)
    , SummaryLabel(new QLabel)
    , VersionList(new QTreeWidget)
    , StateLabel(new QLabel)
    , Pages(new QTabWidget)
    , VersionText(new QPlainTextEdit)
    , SameLabel(new QLabel(QStringLiteral("二つの文章の行に違いはありません。")))
    , DifferenceText(new QPlainTextEdit)
    , TakeButton(new QPushButton(QStringLiteral("この版を取り込む(&T)")))
    , m_document(document)
    , m_storeFile(storeFile)
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(QStringLiteral("履歴: %1").arg(Cp932::decode(document->title())));
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    VersionList->setObjectName(QStringLiteral("VersionList"));
    StateLabel->setObjectName(QStringLiteral("StateLabel"));
    Pages->setObjectName(QStringLiteral("Pages"));
    VersionText->setObjectName(QStringLiteral("VersionText"));
    SameLabel->setObjectName(QStringLiteral("SameLabel"));
    DifferenceText->setObjectName(QStringLiteral("DifferenceText"));
    TakeButton->setObjectName(QStringLiteral("TakeButton"));
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setTextFormat(Qt::PlainText);
    StateLabel->setWordWrap(true);
    StateLabel->setTextFormat(Qt::PlainText);
    VersionText->setReadOnly(true);
    DifferenceText->setReadOnly(true);
    TakeButton->setToolTip(QStringLiteral("選んだ版の文章を日記の画面に入れます。閉じるか Ctrl+S で保存されるまで"
                                          "ファイルは変わらず、元に戻す（Ctrl+Z）で前の文章に戻せます。"));

    VersionList->setRootIsDecorated(false);
    VersionList->setUniformRowHeights(true);
    VersionList->setHeaderLabels({QStringLiteral("日時"), QStringLiteral("出どころ"), QStringLiteral("大きさ")});
    VersionList->header()->setStretchLastSection(false);
    VersionList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto *difference = new QWidget;
    auto *differenceColumn = new QVBoxLayout(difference);
    differenceColumn->setContentsMargins(0, 0, 0, 0);
    differenceColumn->setSpacing(0);
    // The dialog is passed as parent so that the label's colours come from its palette; the layout
    // then moves the label to the page.
    differenceColumn->addWidget(
        DifferenceView::sideLabel(DifferenceView::Side::Before, QStringLiteral("この版"), this));
    differenceColumn->addWidget(
        DifferenceView::sideLabel(DifferenceView::Side::After, QStringLiteral("この画面の文章"), this));
    SameLabel->setMargin(4);
    differenceColumn->addWidget(SameLabel);
    differenceColumn->addWidget(DifferenceText, 1);
    Pages->addTab(VersionText, QStringLiteral("この版の文章(&X)"));
    Pages->addTab(difference, QStringLiteral("この画面の文章との違い(&D)"));

    auto *right = new QWidget;
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->addWidget(StateLabel);
    rightColumn->addWidget(Pages, 1);
    auto *split = new QSplitter;
    split->addWidget(VersionList);
    split->addWidget(right);
    split->setStretchFactor(1, 2);
    split->setSizes({340, 480});

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The action role neither accepts nor rejects the dialog, so it closes only when take() has
    // reached its end.
    buttons->addButton(TakeButton, QDialogButtonBox::ActionRole);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる(&C)"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *column = new QVBoxLayout(this);
    column->addWidget(SummaryLabel);
    column->addWidget(split, 1);
    column->addWidget(buttons);
    resize(840, 520);

    connect(VersionList, &QTreeWidget::currentItemChanged, this, &HistoryDialog::showSelected);
    ErrorBox::connect(TakeButton, &QPushButton::clicked, this, &HistoryDialog::take);
    // What the version is compared with changes as the window's text does;
    // looking again at each keystroke would redo the difference as often.
    connect(m_document, &EntryDocument::unsavedChanged, this, &HistoryDialog::showSelected);
    // A window that outlived its entry's window has nothing to compare with.
    connect(m_document, &QObject::destroyed, this, &QDialog::reject);
    // Comes last because it works through the connections above and shows or hides SameLabel,
    // which would open as a window of its own if it had no parent yet.
    refresh();
}

// Converts to the local zone before formatting: a UTC time of 15:30 on 1 January reads 2024/01/02
// 00:30:00 at UTC+9 in 2024.
QString HistoryDialog::timeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString HistoryDialog::describe(const HistoryVersion &version)
{
    // Both values go into one arg() call, so a percent sign in the first is not taken for a place
    // marker when the second is filled in.
    return QStringLiteral("%1 の版（%2）").arg(timeText(version.time), HistoryVersion::whoText(version.who));
}

// Rebuilds the list and keeps the selection by id rather than by row, since newer versions may
// have moved the rows.
void HistoryDialog::refresh()
{
    const HistoryVersion *was = selected();
    // The id is copied now because the pointer leads into m_versions, which is emptied next; 0
    // stands for no selection.
    const qint64 keep = was ? was->id : 0;
    // Emptied before the list widget, so that if clearing the widget reports a change of
    // selection, selected() finds no version for any row.
    m_versions.clear();
    VersionList->clear();
    // A history that cannot be read is said where the versions would be:
    // the entry's window and its text are not touched by it.
    try {
        // The store is opened once and stays open for later calls and for showSelected(). If
        // open() returns false, the list stays empty and the summary says that no version is
        // recorded.
        if (m_store.isOpen() || m_store.open(m_storeFile, HistoryStore::Mode::ReadOnly))
            m_versions = m_store.versions(m_document->title());
    } catch (const AppError &e) {
        SummaryLabel->setText(e.message());
        // With no row to select, no selection signal can be counted on, so the panes are emptied
        // directly.
        showSelected();
        return;
    }
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // Rows are added in the order of m_versions; sorting the widget alone would make selected()
    // return the wrong version.
    for (const HistoryVersion &version : std::as_const(m_versions)) {
        auto *item = new QTreeWidgetItem(VersionList);
        item->setText(TimeColumn, timeText(version.time));
        item->setText(WhoColumn, HistoryVersion::whoText(version.who));
        item->setText(SizeColumn, QStringLiteral("%1 バイト").arg(japanese.toString(version.size)));
        item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (m_versions.isEmpty()) {
        SummaryLabel->setText(QStringLiteral("この日記の版はまだ記録されていません。"));
        showSelected();
        return;
    }
    SummaryLabel->setText(
        QStringLiteral("この日記の版が %1 つ記録されています。新しい順に並んでいます。").arg(m_versions.size()));
    // Row 0 is the fallback. With ids 9, 8, 7 and 7 kept, row 2 is selected; if 7 is gone, or
    // nothing was selected, it is row 0, the newest.
    int row = 0;
    for (qsizetype i = 0; i < m_versions.size(); ++i) {
        if (m_versions[i].id == keep)
            row = int(i);
    }
    // The change of the current item runs showSelected(), so it is not called here.
    VersionList->setCurrentItem(VersionList->topLevelItem(row));
}

// Returns a pointer into m_versions that holds only until the next refresh(). Without a current
// item the index is -1, which gives null.
const HistoryVersion *HistoryDialog::selected() const
{
    const int row = VersionList->indexOfTopLevelItem(VersionList->currentItem());
    return row >= 0 && row < m_versions.size() ? &m_versions.at(row) : nullptr;
}

void HistoryDialog::showSelected()
{
    const HistoryVersion *version = selected();
    // Dropped before reading, so that a failed read leaves nothing of the version selected earlier
    // for take() to hand over.
    m_read.reset();
    QString failure;
    if (version) {
        try {
            if (const std::optional<QByteArray> bytes = m_store.bytes(version->id))
                m_read = EntryText::fromFile(*bytes);
        } catch (const AppError &e) {
            failure = e.message();
        }
    }
    // True only when m_read holds a text; the code below relies on this before it looks into
    // m_read.
    const bool readable = m_read && !m_read->binary;
    if (!version) {
        StateLabel->clear();
    } else if (!failure.isEmpty()) {
        StateLabel->setText(failure);
    } else if (!m_read) {
        StateLabel->setText(QStringLiteral("この版はもう履歴に残っていません。"));
    } else if (m_read->binary) {
        StateLabel->setText(QStringLiteral("この版は文章ではありません（画像やデータのようです）。取り込めません。"));
    } else {
        StateLabel->setText(m_read->text == m_document->text() ? QStringLiteral("この画面の文章と同じです。")
                                                               : QStringLiteral("この画面の文章と違います。"));
    }
    if (readable) {
        VersionText->setPlainText(m_read->text);
        // The version comes first and the window's text second, matching the Before and After
        // labels on this page.
        SameLabel->setVisible(
            DifferenceView::fill(DifferenceText, LineDiff::compareTexts(m_read->text, m_document->text())));
    } else {
        VersionText->clear();
        DifferenceText->clear();
        SameLabel->hide();
    }
    Pages->setEnabled(readable);
    // The test of readable has to stay first, as it keeps m_read from being read while empty. A
    // version equal to the window's text is not offered, since taking it would change nothing.
    TakeButton->setEnabled(readable && !m_document->isReadOnly() && m_read->text != m_document->text());
}

void HistoryDialog::take()
{
    const HistoryVersion *version = selected();
    // Asks again whether there is a text to take, without relying on the state of the button.
    if (!version || !m_read || m_read->binary)
        return;
    m_document->takeHistoryVersion(m_read->text, describe(*version));
    // Reached only if the document took the text; an exception from it leaves the dialog open.
    accept();
}

} // namespace Quillory
