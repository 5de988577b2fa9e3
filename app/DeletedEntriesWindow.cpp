/*
 * Lists the entries the history reports as deleted, previews the last version of the chosen one
 * and writes it back on request. refresh() fills m_entries and the tree in the same order, and
 * selected() goes from one to the other by row number alone, so sorting the tree or changing just
 * one of the two would pair rows with the wrong versions. A change of the current row runs
 * showSelected(), which loads the text and sets the restore button. After a restore the version's
 * id goes into m_restored, restored() is emitted and the list is built again without it.
 */
#include "app/DeletedEntriesWindow.h"

#include "entries/HistoryDialog.h"
#include "entries/core/EntryText.h"
#include "history/HistoryRestore.h"
#include "platform/AppError.h"
#include "platform/Cp932.h"
#include "platform/ErrorBox.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quillory {

namespace {

// Columns comes last so that its value, 3, is the number of columns.
enum Column { EntryColumn, TimeColumn, SizeColumn, Columns };

} // namespace

DeletedEntriesWindow::DeletedEntriesWindow(const QString &journal, const QString &storeFile, QWidget *parent)
    : QDialog(parent)
    , SummaryLabel(new QLabel)
    , EntryTree(new QTreeWidget)
    , StateLabel(new QLabel)
    , EntryText(new QPlainTextEdit)
    , RestoreButton(new QPushButton(QStringLiteral("元の場所に復元(&R)")))
    , RefreshButton(new QPushButton(QStringLiteral("最新の状態にする(&U)")))
    , m_journal(journal)
    , m_storeFile(storeFile)
{
    setObjectName(QStringLiteral("DeletedEntriesWindow"));
    setWindowTitle(QStringLiteral("削除された日記"));
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    EntryTree->setObjectName(QStringLiteral("EntryTree"));
    StateLabel->setObjectName(QStringLiteral("StateLabel"));
    EntryText->setObjectName(QStringLiteral("EntryText"));
    RestoreButton->setObjectName(QStringLiteral("RestoreButton"));
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setTextFormat(Qt::PlainText);
    StateLabel->setWordWrap(true);
    StateLabel->setTextFormat(Qt::PlainText);
    EntryText->setReadOnly(true);
    RestoreButton->setToolTip(
        QStringLiteral("選んだ日記の最後の文章を、削除される前の場所にファイルとして書き戻します。"
                       "その場所に今ファイルがあるときは何もしません。"));

    EntryTree->setColumnCount(Columns);
    EntryTree->setHeaderLabels({QStringLiteral("日記"), QStringLiteral("削除された日時"), QStringLiteral("大きさ")});
    EntryTree->setRootIsDecorated(false);
    EntryTree->setAllColumnsShowFocus(true);
    EntryTree->setUniformRowHeights(true);
    EntryTree->header()->setStretchLastSection(false);
    EntryTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto *right = new QWidget;
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->addWidget(StateLabel);
    rightColumn->addWidget(EntryText, 1);
    auto *split = new QSplitter;
    split->addWidget(EntryTree);
    split->addWidget(right);
    split->setStretchFactor(1, 2);
    split->setSizes({360, 420});

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(RestoreButton, QDialogButtonBox::ActionRole);
    buttons->addButton(RefreshButton, QDialogButtonBox::ActionRole);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる(&C)"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // restoreSelected() lets AppError out, so it is connected through ErrorBox. refresh() and
    // showSelected() catch the AppError of their own store reads and show it in a label.
    ErrorBox::connect(RestoreButton, &QPushButton::clicked, this, &DeletedEntriesWindow::restoreSelected);
    connect(RefreshButton, &QPushButton::clicked, this, &DeletedEntriesWindow::refresh);
    connect(EntryTree, &QTreeWidget::currentItemChanged, this, &DeletedEntriesWindow::showSelected);

    auto *column = new QVBoxLayout(this);
    column->addWidget(SummaryLabel);
    column->addWidget(split, 1);
    column->addWidget(buttons);
    resize(820, 460);
    // Comes last, because it fills the widgets and relies on the currentItemChanged connection to
    // show the first entry.
    refresh();
}

void DeletedEntriesWindow::refresh()
{
    const HistoryVersion *was = selected();
    // The id is copied out because clearing m_entries destroys the record that was points to. The
    // list is emptied before the tree, so a selected() call made while the tree is being cleared
    // finds nothing.
    const qint64 keep = was ? was->id : 0;
    m_entries.clear();
    EntryTree->clear();
    // A history that cannot be read is said where the list would be.
    try {
        // The store stays open between refreshes and is opened only when it is not. If open()
        // returns false without throwing, the list stays empty and the window says that nothing is
        // recorded.
        if (m_store.isOpen() || m_store.open(m_storeFile, HistoryStore::Mode::ReadOnly)) {
            for (const HistoryVersion &version : m_store.deletedEntries()) {
                // Compared by version id, not by title, so another deleted version of the same
                // entry is still listed.
                if (!m_restored.contains(version.id))
                    m_entries.append(version);
            }
        }
    } catch (const AppError &e) {
        SummaryLabel->setText(e.message());
        showSelected();
        return;
    }
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    for (const HistoryVersion &version : std::as_const(m_entries)) {
        // Constructing the item with the tree as parent appends it, which keeps row i in step with
        // m_entries[i].
        auto *item = new QTreeWidgetItem(EntryTree);
        item->setText(EntryColumn, Cp932::decode(version.title));
        item->setText(TimeColumn, HistoryDialog::timeText(version.time));
        item->setText(SizeColumn, QStringLiteral("%1 バイト").arg(japanese.toString(version.size)));
        item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (m_entries.isEmpty()) {
        SummaryLabel->setText(QStringLiteral("削除された日記は記録されていません。"));
        // With no row to make current, the signal cannot be counted on to clear the preview and
        // disable the button, so it is done directly.
        showSelected();
        return;
    }
    SummaryLabel->setText(QStringLiteral("削除された日記が %1 件あります。新しい順に並んでいます。"
                                         "文章は削除される前の最後の版です。")
                              .arg(m_entries.size()));
    // Falls back to the first row when the kept id is gone. With ids 9, 5 and 2 and keep at 5, row
    // becomes 1; had 5 been restored, it would stay 0.
    int row = 0;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == keep)
            row = int(i);
    }
    EntryTree->setCurrentItem(EntryTree->topLevelItem(row));
}

const HistoryVersion *DeletedEntriesWindow::selected() const
{
    // No current item gives row -1 and so a null result. The pointer leads into m_entries and
    // holds only until that list next changes.
    const int row = EntryTree->indexOfTopLevelItem(EntryTree->currentItem());
    return row >= 0 && row < m_entries.size() ? &m_entries.at(row) : nullptr;
}

void DeletedEntriesWindow::showSelected()
{
    const HistoryVersion *version = selected();
    std::optional<EntryText::Read> read;
    QString failure;
    if (version) {
        try {
            if (const std::optional<QByteArray> bytes = m_store.bytes(version->id))
                read = EntryText::fromFile(*bytes);
        } catch (const AppError &e) {
            failure = e.message();
        }
    }
    // read is empty both when the version has no bytes left and when reading it failed, and either
    // disables the button. Binary content and an occupied path leave it enabled.
    RestoreButton->setEnabled(version && read);
    EntryText->clear();
    if (!version) {
        StateLabel->clear();
        return;
    }
    if (!failure.isEmpty() || !read) {
        StateLabel->setText(failure.isEmpty() ? QStringLiteral("この版はもう履歴に残っていません。") : failure);
        return;
    }
    QString state = QStringLiteral("元の場所: %1").arg(QFile::decodeName(version->path));
    const std::optional<QString> file = HistoryRestore::fileFor(m_journal, version->path);
    // exists() follows links and is false for a link whose target is missing, so isSymLink() is
    // asked as well. This only adds a note; whether the file may be written is decided by
    // HistoryRestore::restore() when the button is pressed.
    if (file && (QFileInfo::exists(*file) || QFileInfo(*file).isSymLink()))
        state += QStringLiteral("\n今はその場所にファイルがあるため、復元できません。");
    if (read->binary)
        state +=
            QStringLiteral("\nこの版は文章ではありません（画像やデータのようです）。復元するとそのまま書き戻します。");
    StateLabel->setText(state);
    if (!read->binary)
        EntryText->setPlainText(read->text);
}

void DeletedEntriesWindow::restoreSelected()
{
    const HistoryVersion *selectedVersion = selected();
    if (!selectedVersion)
        return;
    // A copy, because refresh() below empties m_entries while the version is still needed for the
    // closing message.
    const HistoryVersion version = *selectedVersion;
    // Fetched again as raw bytes instead of taken from the preview, so no decoding and encoding
    // comes between the history and the file.
    const std::optional<QByteArray> bytes = m_store.bytes(version.id);
    if (!bytes)
        throw AppError(
            QStringLiteral("「%1」の最後の版はもう履歴に残っていません。").arg(Cp932::decode(version.title)));
    const HistoryRestore::Outcome outcome = HistoryRestore::restore(m_journal, version, *bytes);
    if (outcome != HistoryRestore::Outcome::Restored) {
        QMessageBox::warning(this, windowTitle(), HistoryRestore::refusal(outcome, version));
        // Brings the note about the original place up to date, since a file may have appeared
        // there after the entry was selected.
        showSelected();
        return;
    }
    // Must come before refresh(), which leaves out the ids in this set; otherwise the entry would
    // be listed again while the history still counts it as deleted.
    m_restored.insert(version.id);
    Q_EMIT restored(version.title, version.path, *bytes);
    refresh();
    // Set after refresh(), which writes its own text to this label.
    SummaryLabel->setText(QStringLiteral("「%1」を元の場所 %2 に復元しました。")
                              .arg(Cp932::decode(version.title), QFile::decodeName(version.path)));
}

} // namespace Quillory
