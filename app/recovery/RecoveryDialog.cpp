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

QString sizeDifference(const RecoveryCheck::Offer &offer)
{
    QString text;
    if (!offer.diskBytes) {
        text = QStringLiteral("ファイルはありません（新しい日記）");
    } else {
        const qint64 copy = EntryText::toFile(offer.copy.text).value_or(QByteArray()).size();
        const qint64 delta = copy - offer.diskBytes->size();
        if (delta > 0)
            text = QStringLiteral("コピーが %1 バイト多い").arg(delta);
        else if (delta < 0)
            text = QStringLiteral("コピーが %1 バイト少ない").arg(-delta);
        else
            text = QStringLiteral("大きさは同じで内容が違う");
    }
    if (offer.diskChangedSince)
        text += QStringLiteral("。ファイルはコピーの後で変更されています");
    return text;
}

QStringList linesOf(const QString &text)
{
    return text.split(u'\n');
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
    for (const RecoveryCheck::Offer &offer : m_offers) {
        auto *item = new QTreeWidgetItem(List);
        item->setText(0, Cp932::decode(offer.copy.title));
        item->setText(1, offer.copy.written.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        item->setText(2, sizeDifference(offer));
    }
    List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (List->topLevelItemCount() > 0)
        List->setCurrentItem(List->topLevelItem(0));
    column->addWidget(List, 1);

    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setWordWrap(true);
    MessageLabel->setTextFormat(Qt::PlainText);
    MessageLabel->hide();
    column->addWidget(MessageLabel);

    auto *buttons = new QHBoxLayout;
    RestoreButton = new QPushButton(QStringLiteral("復元する(&R)"), this);
    DifferenceButton = new QPushButton(QStringLiteral("違いを表示(&D)"), this);
    DiscardButton = new QPushButton(QStringLiteral("破棄する(&X)"), this);
    LaterButton = new QPushButton(QStringLiteral("後で決める(&L)"), this);
    CloseButton = new QPushButton(QStringLiteral("閉じる"), this);
    RestoreButton->setDefault(true);
    for (QPushButton *b : {RestoreButton, DifferenceButton, DiscardButton, LaterButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    column->addLayout(buttons);

    connect(RestoreButton, &QPushButton::clicked, this, [this] { restoreRow(selectedRow()); });
    connect(DifferenceButton, &QPushButton::clicked, this, [this] { showDifference(selectedRow()); });
    connect(DiscardButton, &QPushButton::clicked, this, [this] { discardRow(selectedRow()); });
    connect(LaterButton, &QPushButton::clicked, this, [this] { laterRow(selectedRow()); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 320);
}

int RecoveryDialog::remaining() const
{
    return int(m_offers.size());
}

int RecoveryDialog::selectedRow() const
{
    return List->indexOfTopLevelItem(List->currentItem());
}

void RecoveryDialog::say(const QString &message)
{
    m_lastMessage = message;
    MessageLabel->setText(message);
    MessageLabel->setVisible(!message.isEmpty());
}

void RecoveryDialog::removeRow(int row)
{
    m_offers.removeAt(row);
    delete List->takeTopLevelItem(row);
    // The next decision is one key away.
    if (List->topLevelItemCount() > 0)
        List->setCurrentItem(List->topLevelItem(qMin(row, List->topLevelItemCount() - 1)));
    if (m_offers.isEmpty() && m_lastMessage.isEmpty())
        accept();
}

void RecoveryDialog::restoreRow(int row)
{
    if (row < 0 || row >= m_offers.size())
        return;
    try {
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
    if (!m_store.discard(m_offers.at(row).copyPath, QDateTime::currentDateTimeUtc())) {
        say(QStringLiteral("復旧用のコピー %1 を移せませんでした。コピーはそのまま残っています。")
                .arg(m_offers.at(row).copyPath));
        return;
    }
    say(QString());
    removeRow(row);
}

void RecoveryDialog::laterRow(int row)
{
    if (row < 0 || row >= m_offers.size())
        return;
    say(QString());
    removeRow(row);
}

QString RecoveryDialog::differenceOf(int row) const
{
    const RecoveryCheck::Offer &offer = m_offers.at(row);
    const QString disk = offer.diskBytes ? EntryText::fromFile(*offer.diskBytes).text : QString();
    return QStringLiteral("- ディスク上のファイル %1\n+ 復旧用のコピー\n\n").arg(offer.diskFile)
           + LineDiff::toText(LineDiff::compare(linesOf(disk), linesOf(offer.copy.text)));
}

void RecoveryDialog::showDifference(int row)
{
    if (row < 0 || row >= m_offers.size())
        return;
    DifferenceView view(Cp932::decode(m_offers.at(row).copy.title), differenceOf(row), this);
    view.exec();
}

} // namespace Quillory
