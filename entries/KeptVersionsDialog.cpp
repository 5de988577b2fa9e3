/*
 * Lists the kept versions of the document and shows the selected one's text beside them. The
 * document's list is copied into m_versions, and the rows of VersionList follow the same order, so
 * a row number finds its version. Each change of row reads that version's text into m_text, from
 * which the state line, the text pane and the two buttons are set. The document's
 * keptVersionsChanged signal rebuilds the list, and taking a version hands it to the document and
 * closes the dialog.
 */
#include "entries/KeptVersionsDialog.h"

#include "entries/DifferenceView.h"
#include "entries/core/EntryDocument.h"
#include "entries/core/KeptVersions.h"
#include "entries/core/LineDiff.h"
#include "platform/ErrorBox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace Quillory {

// The widgets are made without a parent. The splitter, the layouts and the button box adopt them
// below, and that is what gets them deleted with the dialog.
KeptVersionsDialog::KeptVersionsDialog(EntryDocument *document, const QString &entryName, QWidget *parent)
    : QDialog(parent)
    , VersionList(new QListWidget)
    , StateLabel(new QLabel)
    , VersionText(new QPlainTextEdit)
    , DifferenceButton(new QPushButton(QStringLiteral("この画面の文章との違い(&D)...")))
    , TakeButton(new QPushButton(QStringLiteral("この版を画面に取り込む(&T)")))
    , m_document(document)
    , m_entryName(entryName)
{
    setObjectName(QStringLiteral("KeptVersionsDialog"));
    setWindowTitle(QStringLiteral("残してある版: %1").arg(entryName));
    VersionList->setObjectName(QStringLiteral("VersionList"));
    StateLabel->setObjectName(QStringLiteral("StateLabel"));
    VersionText->setObjectName(QStringLiteral("VersionText"));
    DifferenceButton->setObjectName(QStringLiteral("DifferenceButton"));
    TakeButton->setObjectName(QStringLiteral("TakeButton"));
    VersionText->setReadOnly(true);
    StateLabel->setWordWrap(true);
    StateLabel->setTextFormat(Qt::PlainText);
    TakeButton->setToolTip(QStringLiteral("選んだ版の文章を日記の画面に入れます。閉じるか Ctrl+S で保存されるまで"
                                          "ファイルは変わらず、元に戻す（Ctrl+Z）で前の文章に戻せます。"));

    auto *right = new QWidget;
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->addWidget(StateLabel);
    rightColumn->addWidget(VersionText, 1);
    auto *split = new QSplitter;
    split->addWidget(VersionList);
    split->addWidget(right);
    split->setStretchFactor(1, 2);
    split->setSizes({300, 440});

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(DifferenceButton, QDialogButtonBox::ActionRole);
    buttons->addButton(TakeButton, QDialogButtonBox::ActionRole);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる(&C)"));
    // The Close button has the reject role, so its click arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *column = new QVBoxLayout(this);
    column->addWidget(split, 1);
    column->addWidget(buttons);
    resize(760, 480);

    // Bound before the refresh() at the end: the first row chosen there fills the right side
    // through this signal.
    connect(VersionList, &QListWidget::currentRowChanged, this, &KeptVersionsDialog::showSelected);
    ErrorBox::connect(DifferenceButton, &QPushButton::clicked, this, &KeptVersionsDialog::showDifference);
    ErrorBox::connect(TakeButton, &QPushButton::clicked, this, &KeptVersionsDialog::take);
    connect(m_document, &EntryDocument::keptVersionsChanged, this, &KeptVersionsDialog::refresh);
    // The window's text is what every difference is against: a dialog that
    // outlived its window has nothing to compare with.
    connect(m_document, &QObject::destroyed, this, &QDialog::reject);
    refresh();
}

void KeptVersionsDialog::refresh()
{
    const KeptVersion *was = selected();
    // A copy, because selected() points into m_versions and the next line replaces that list.
    const std::optional<KeptVersion> keep = was ? std::optional<KeptVersion>(*was) : std::nullopt;
    m_versions = m_document->keptVersions();
    // A fixed locale, so that the digits are grouped the same on every system: 12345 bytes reads
    // 12,345.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    VersionList->clear();
    for (const KeptVersion &version : m_versions) {
        auto *item = new QListWidgetItem(KeptVersions::describe(version));
        item->setToolTip(QStringLiteral("%1 バイト").arg(japanese.toString(version.bytes)));
        VersionList->addItem(item);
    }
    // This comes after VersionList->clear(), since losing the current row runs showSelected(),
    // which blanks the state line. With no rows to select, the pane, m_text and the buttons are
    // reset here by hand.
    if (m_versions.isEmpty()) {
        StateLabel->setText(QStringLiteral("残してあるほかの版はありません。"));
        VersionText->clear();
        m_text.reset();
        DifferenceButton->setEnabled(false);
        TakeButton->setEnabled(false);
        return;
    }
    if (keep)
        select(*keep);
    // Reached without a current row when nothing was selected before or when the earlier selection
    // is no longer kept. The first row then becomes current, and showSelected() runs through the
    // row signal.
    if (VersionList->currentRow() < 0)
        VersionList->setCurrentRow(0);
}

void KeptVersionsDialog::select(const KeptVersion &version)
{
    // Found by equality, not by position, so a version keeps its selection when others are added
    // above it: one that moved from row 0 to row 2 is selected at row 2. One that is not in the
    // list leaves the selection alone.
    const qsizetype row = m_versions.indexOf(version);
    if (row >= 0)
        VersionList->setCurrentRow(int(row));
}

// The pointer is into m_versions and holds only until refresh() assigns the list again. It is null
// when no row is current or the row lies beyond the list.
const KeptVersion *KeptVersionsDialog::selected() const
{
    const int row = VersionList->currentRow();
    return row >= 0 && row < m_versions.size() ? &m_versions.at(row) : nullptr;
}

void KeptVersionsDialog::showSelected()
{
    const KeptVersion *version = selected();
    // Empty for two reasons: no row is selected, or the version's text could not be read. The
    // state line tells them apart, blank for the first and a message for the second.
    m_text = version ? KeptVersions::text(*version) : std::nullopt;
    if (!m_text) {
        StateLabel->setText(version ? QStringLiteral("この版はもう読めません。移動したか、削除された可能性があります。")
                                    : QString());
        VersionText->clear();
    } else {
        StateLabel->setText(*m_text == m_document->text() ? QStringLiteral("この画面の文章と同じです。")
                                                          : QStringLiteral("この画面の文章と違います。"));
        VersionText->setPlainText(*m_text);
    }
    DifferenceButton->setEnabled(m_text.has_value());
    // has_value() has to come first, as the comparison dereferences m_text. A version equal to the
    // window's text is not offered, because taking it would change nothing.
    TakeButton->setEnabled(m_text.has_value() && !m_document->isReadOnly() && *m_text != m_document->text());
}

void KeptVersionsDialog::showDifference()
{
    const KeptVersion *version = selected();
    if (!version || !m_text)
        return;
    // The version is the first side and the window's text the second, in the captions as in the
    // comparison. It is worked out at the click, from the text read when the row was selected and
    // the window's text at that moment.
    auto *view = new DifferenceView(m_entryName, KeptVersions::describe(*version), QStringLiteral("この画面の文章"),
                                    LineDiff::compareTexts(*m_text, m_document->text()), this);
    // The view is not modal and several may be open. Each deletes itself when closed, and those
    // still open go with this dialog, their parent.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
}

void KeptVersionsDialog::take()
{
    const KeptVersion *version = selected();
    if (!version)
        return;
    m_document->takeKeptVersion(*version);
    // Comes last, so that an exception from taking the version leaves the dialog open with the
    // selection in place.
    accept();
}

} // namespace Quillory
