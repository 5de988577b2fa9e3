/*
 * Lists recovery copies of unsaved entries and lets the person restore, compare, discard or
 * postpone each one. Rows of the list and entries of m_offers run in parallel, so a row number
 * serves for both and removeRow() is where both shrink together. A decision first sets the message
 * through say() and then removes its row, since removeRow() reads that message to choose between
 * closing the dialog and leaving it open to be read.
 */
#include "app/recovery/RecoveryDialog.h"

#include "entries/DifferenceView.h"
#include "entries/core/EntryText.h"
#include "entries/core/LineDiff.h"
#include "platform/AppError.h"
#include "platform/Cp932.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Quillory {

namespace {

// Whether the texts differ, and by how many lines: what a person compares,
// where bytes would call two different texts of one length the same.
QString textDifference(const RecoveryCheck::Offer &offer)
{
    QString text;
    if (!offer.diskBytes) {
        text = QStringLiteral("ファイルはありません（新しい日記）");
    } else {
        const QString disk = EntryText::fromFile(*offer.diskBytes).text;
        int added = 0;
        int removed = 0;
        // Each comparison adds 1 or 0, so lines that are neither added nor removed count for
        // nothing.
        for (const LineDiff::Line &line : LineDiff::compareTexts(disk, offer.copy.text)) {
            added += line.kind == LineDiff::Line::Added;
            removed += line.kind == LineDiff::Line::Removed;
        }
        // Equality is decided on the texts themselves, not on the counts: texts can differ with
        // both counts at 0, and then the message gives no line numbers.
        if (disk == offer.copy.text)
            text = QStringLiteral("同じ文章");
        else if (added == 0 && removed == 0)
            text = QStringLiteral("文章が違う");
        else
            text = QStringLiteral("文章が違う（コピーで %1 行増え、%2 行減っている）").arg(added).arg(removed);
    }
    // Appended whatever the comparison found, even when the texts are the same.
    if (offer.diskChangedSince)
        text += QStringLiteral("。ファイルはコピーの後で変更されています");
    return text;
}

} // namespace

RecoveryDialog::RecoveryDialog(QList<RecoveryCheck::Offer> offers, const RecoveryStore &store, Restore restore,
                               QWidget *parent)
    : QDialog(parent)
    , m_offers(std::move(offers))
    , m_store(store)
    , m_restore(std::move(restore))
{
    setObjectName(QStringLiteral("RecoveryDialog"));
    setWindowTitle(QStringLiteral("保存されていない日記の復旧"));
    auto *column = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("前回、保存されないまま終わった日記の文章が残っています。"
                                            "日記ごとに、どうするかを選んでください。"),
                             this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("List"));
    List->setRootIsDecorated(false);
    List->setHeaderLabels(
        {QStringLiteral("日記"), QStringLiteral("コピーの日時"), QStringLiteral("ディスク上のファイルとの違い")});
    // Adds one row per offer in the same order, which is what lets row numbers index m_offers
    // later.
    for (const RecoveryCheck::Offer &offer : m_offers) {
        auto *item = new QTreeWidgetItem(List);
        item->setText(0, Cp932::decode(offer.copy.title));
        item->setText(1, offer.copy.written.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        item->setText(2, textDifference(offer));
    }
    List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A current row from the start lets the buttons act without a click in the list first.
    if (List->topLevelItemCount() > 0)
        List->setCurrentItem(List->topLevelItem(0));
    column->addWidget(List, 1);

    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setWordWrap(true);
    // Messages can contain entry titles and error texts; plain text keeps Qt from reading
    // characters in them as markup.
    MessageLabel->setTextFormat(Qt::PlainText);
    MessageLabel->hide();
    column->addWidget(MessageLabel);

    auto *buttons = new QHBoxLayout;
    RestoreButton = new QPushButton(QStringLiteral("復元する(&R)"), this);
    DifferenceButton = new QPushButton(QStringLiteral("違いを表示(&D)"), this);
    DiscardButton = new QPushButton(QStringLiteral("破棄する(&X)"), this);
    LaterButton = new QPushButton(QStringLiteral("この日記は後で決める(&L)"), this);
    CloseButton = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    RestoreButton->setToolTip(QStringLiteral("コピーの文章を日記のウィンドウに戻します。保存はまだしません"));
    DiscardButton->setToolTip(QStringLiteral("コピーを一覧から外します。念のため %1 日間は残してから消します")
                                  .arg(RecoveryStore::KeepDiscardedDays));
    LaterButton->setToolTip(QStringLiteral("選んだ日記のコピーをそのまま残し、次に起動したときにもう一度尋ねます"));
    CloseButton->setToolTip(QStringLiteral("残っているコピーはすべてそのまま残し、次に起動したときにもう一度尋ねます"));
    RestoreButton->setDefault(true);
    for (QPushButton *b : {RestoreButton, DifferenceButton, DiscardButton, LaterButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    column->addLayout(buttons);

    // The row is looked up at the moment of the click, because rows move up as decisions are made.
    connect(RestoreButton, &QPushButton::clicked, this, [this] { restoreRow(selectedRow()); });
    connect(DifferenceButton, &QPushButton::clicked, this, [this] { showDifference(selectedRow()); });
    connect(DiscardButton, &QPushButton::clicked, this, [this] { discardRow(selectedRow()); });
    connect(LaterButton, &QPushButton::clicked, this, [this] { laterRow(selectedRow()); });
    // Closing decides nothing: the offers still listed stay in m_offers, where remaining() counts
    // them.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 320);
}

int RecoveryDialog::remaining() const
{
    // Counts offers without a decision. Postponed ones are not included, as laterRow() takes them
    // out too.
    return int(m_offers.size());
}

int RecoveryDialog::selectedRow() const
{
    // Gives -1 when no row is current; the range checks in the row methods then turn the click
    // into nothing.
    return List->indexOfTopLevelItem(List->currentItem());
}

void RecoveryDialog::say(const QString &message)
{
    // Kept apart from the label so that removeRow() can tell whether there is something to read.
    // An empty message hides the label.
    m_lastMessage = message;
    MessageLabel->setText(message);
    MessageLabel->setVisible(!message.isEmpty());
}

void RecoveryDialog::removeRow(int row)
{
    // Both lists lose the same row, or later decisions would act on the wrong entry.
    // takeTopLevelItem() hands over ownership, hence the delete.
    m_offers.removeAt(row);
    delete List->takeTopLevelItem(row);
    // The next decision is one key away.
    if (List->topLevelItemCount() > 0)
        List->setCurrentItem(List->topLevelItem(qMin(row, List->topLevelItemCount() - 1)));
    if (!m_offers.isEmpty())
        return;
    // With the last offer gone and no message to show, the dialog closes by itself.
    if (m_lastMessage.isEmpty()) {
        accept();
        return;
    }
    // Nothing is left to decide; only the message is left to read.
    for (QPushButton *b : {RestoreButton, DifferenceButton, DiscardButton, LaterButton})
        b->setEnabled(false);
    // The default passes from the disabled restore button to Close, so Enter dismisses the
    // message.
    CloseButton->setDefault(true);
    CloseButton->setFocus();
}

void RecoveryDialog::restoreRow(int row)
{
    if (row < 0 || row >= m_offers.size())
        return;
    try {
        // The callback does the restoring and returns the message to show, possibly an empty one.
        // If it throws AppError, the row stays and the person can try again or choose otherwise.
        say(m_restore(m_offers.at(row)));
    } catch (const AppError &e) {
        say(e.message());
        return;
    }
    removeRow(row);
}

void RecoveryDialog::discardRow(int row)
{
    if (row < 0 || row >= m_offers.size())
        return;
    // The row goes only once the store reports success, so a copy that could not be discarded
    // remains on offer.
    if (!m_store.discard(m_offers.at(row).copyPath, QDateTime::currentDateTimeUtc())) {
        say(QStringLiteral("%1 の復旧用のコピーを破棄できませんでした。コピーはそのまま残っています。")
                .arg(Cp932::decode(m_offers.at(row).copy.title)));
        return;
    }
    // Composed before removeRow(), which takes away the offer the title comes from. As this
    // message is never empty, discarding the last offer leaves the dialog open.
    say(QStringLiteral("%1 のコピーを破棄しました。念のため %2 日間は残してから消します。")
            .arg(Cp932::decode(m_offers.at(row).copy.title))
            .arg(RecoveryStore::KeepDiscardedDays));
    removeRow(row);
}

void RecoveryDialog::laterRow(int row)
{
    if (row < 0 || row >= m_offers.size())
        return;
    // Clears any earlier message, so postponing the last offer closes the dialog. The copy on disk
    // is not touched, only its row goes.
    say(QString());
    removeRow(row);
}

QList<LineDiff::Line> RecoveryDialog::differenceOf(int row) const
{
    // Expects a valid row; showDifference() checks it first. An entry without a file on disk is
    // compared as an empty text.
    const RecoveryCheck::Offer &offer = m_offers.at(row);
    const QString disk = offer.diskBytes ? EntryText::fromFile(*offer.diskBytes).text : QString();
    return LineDiff::compareTexts(disk, offer.copy.text);
}

void RecoveryDialog::showDifference(int row)
{
    if (row < 0 || row >= m_offers.size())
        return;
    const RecoveryCheck::Offer &offer = m_offers.at(row);
    const QString before = offer.diskBytes ? QStringLiteral("ディスク上のファイル %1").arg(offer.diskFile)
                                           : QStringLiteral("ディスク上のファイル（まだありません）");
    DifferenceView view(Cp932::decode(offer.copy.title), before, QStringLiteral("復旧用のコピー"), differenceOf(row),
                        this);
    // Runs modally and decides nothing: the offer and its row are still there when the view
    // closes.
    view.exec();
}

} // namespace Quillory
