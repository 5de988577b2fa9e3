#include "entries/FMemo.h"

#include "entries/DifferenceView.h"
#include "entries/KeptVersionsBar.h"
#include "entries/KeptVersionsDialog.h"
#include "entries/MemoEdit.h"
#include "entries/MemoIcon.h"
#include "entries/NoticeLook.h"
#include "entries/OutsideChangeBar.h"
#include "entries/core/EntryText.h"
#include "entries/core/TemplateStore.h"
#include "entries/core/ViewSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/ErrorBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace Quillory {

TMemoForm *MemoForm = nullptr;

TMemoForm::TMemoForm(QMdiArea *owner, const QString &journal, const QByteArray &title)
    : QMdiSubWindow(owner)
    , Memo(new MemoEdit)
    , NoticeLabel(new QLabel)
    , ChangeBar(new OutsideChangeBar)
    , VersionsBar(new KeptVersionsBar)
    , m_document(new EntryDocument(journal, title, *Memo, this))
{
    setObjectName(QStringLiteral("MemoForm"));
    setWindowIcon(MemoIcon::icon());
    setBackgroundRole(QPalette::Button);
    Memo->setObjectName(QStringLiteral("Memo"));
    NoticeLabel->setObjectName(QStringLiteral("NoticeLabel"));
    NoticeLabel->setWordWrap(true);
    NoticeLabel->setTextFormat(Qt::PlainText);
    NoticeLabel->setMargin(4);
    NoticeLook::apply(NoticeLabel);
    NoticeLabel->hide();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(NoticeLabel);
    column->addWidget(ChangeBar);
    column->addWidget(Memo, 1);
    column->addWidget(VersionsBar);
    setWidget(body);
    setFocusProxy(Memo);
    setWordWrap(true);
    ErrorBox::connect(Memo, &MemoEdit::keyReleased, this, &TMemoForm::MemoKeyUp);
    auto *save = new QAction(this);
    save->setShortcut(QKeySequence::Save);
    save->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(save);
    ErrorBox::connect(save, &QAction::triggered, this, &TMemoForm::saveNow);
    // Bound to the document itself, so that what the editor says while the
    // window is taken down never reaches a document that has gone.
    connect(Memo->document(), &QTextDocument::contentsChanged, m_document, &EntryDocument::textChanged);
    connect(Memo->document(), &QTextDocument::modificationChanged, m_document, &EntryDocument::modificationChanged);

    connect(m_document, &EntryDocument::noticeChanged, this, &TMemoForm::noticeChanged);
    connect(m_document, &EntryDocument::choiceOffered, ChangeBar, &OutsideChangeBar::showFor);
    connect(m_document, &EntryDocument::choiceClosed, ChangeBar, &QWidget::hide);
    connect(m_document, &EntryDocument::madeReadOnly, this, &TMemoForm::madeReadOnly);
    connect(m_document, &EntryDocument::unsavedChanged, this, &TMemoForm::showCaption);
    ErrorBox::connect(ChangeBar->DifferenceButton, &QPushButton::clicked, this, &TMemoForm::DifferenceButtonClick);
    ErrorBox::connect(ChangeBar->TakeDiskButton, &QPushButton::clicked, this, &TMemoForm::TakeDiskButtonClick);
    ErrorBox::connect(ChangeBar->KeepOwnButton, &QPushButton::clicked, this, &TMemoForm::KeepOwnButtonClick);
    connect(m_document, &EntryDocument::keptVersionsChanged, this, &TMemoForm::refreshKeptVersions);
    ErrorBox::connect(VersionsBar->ShowButton, &QPushButton::clicked, this, &TMemoForm::VersionsButtonClick);

    if (const std::optional<qint32> size = ViewSettings::fontSize())
        setFontSize(*size);

    setTitle(title);
    Year = 0;
    Month = 0;
}

TMemoForm::~TMemoForm()
{
    // A destructor lets nothing escape: a failed save is shown here, and the
    // window goes away all the same, its text left in the recovery copy.
    ErrorBox::guard([this] { FormDestroy(); });
    if (MemoForm == this)
        MemoForm = nullptr;
}

TMemoForm *TMemoForm::create(QMdiArea *owner, const QString &journal, const QByteArray &title,
                             const std::function<void(TMemoForm *)> &prepare)
{
    auto *form = new TMemoForm(owner, journal, title);
    if (prepare)
        prepare(form);
    form->FormCreate();
    owner->addSubWindow(form);
    form->showMaximized();
    return form;
}

void TMemoForm::setTitle(const QByteArray &title)
{
    m_document->setTitle(title);
    showCaption();
}

void TMemoForm::showCaption()
{
    // The mark goes into the caption itself, so that wherever the window is
    // named (its frame, the main window's caption while it is maximised,
    // the window list) it is seen which entries still wait for a save.
    const QString title = Cp932::decode(Title());
    setWindowTitle(m_document->isUnsaved() ? title + UnsavedMark.toString() : title);
}

void TMemoForm::showNotice(const QString &notice)
{
    m_document->showNotice(notice);
}

void TMemoForm::noticeChanged(const QString &notice)
{
    NoticeLabel->setText(notice);
    NoticeLabel->setVisible(!notice.isEmpty());
}

void TMemoForm::madeReadOnly(const QString &reason, EntryDocument::ReasonShown shown)
{
    Memo->setReadOnly(true);
    if (shown == EntryDocument::ReasonShown::InPlaceOfText) {
        Memo->setPlaceholderText(reason);
        noticeChanged(QString());
    } else {
        noticeChanged(reason);
    }
}

void TMemoForm::saveNow()
{
    m_document->saveNow();
}

void TMemoForm::FormCreate()
{
    m_document->open();
    Year = m_document->year();
    Month = m_document->month();
    refreshKeptVersions();
}

void TMemoForm::refreshKeptVersions()
{
    const QList<KeptVersion> versions = m_document->keptVersions();
    const bool leftForLater = std::any_of(versions.begin(), versions.end(), [](const KeptVersion &v) {
        return v.kind == KeptVersion::Kind::LeftForLater;
    });
    VersionsBar->showCount(versions.size(), leftForLater);
}

void TMemoForm::VersionsButtonClick()
{
    showKeptVersions();
}

void TMemoForm::showKeptVersions(const std::optional<KeptVersion> &version)
{
    auto *dialog = new KeptVersionsDialog(m_document, Cp932::decode(Title()), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (version)
        dialog->select(*version);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

bool TMemoForm::keepRecoveryCopy()
{
    return m_document->keepRecoveryCopy();
}

QString TMemoForm::recoveryCopyPath() const
{
    return m_document->recoveryCopyPath();
}

void TMemoForm::takeRecoveredText(const QString &text)
{
    m_document->takeRecoveredText(text);
}

void TMemoForm::checkDisk()
{
    m_document->checkDisk();
}

void TMemoForm::DifferenceButtonClick()
{
    if (!m_document->hasChoice())
        return;
    auto *view =
        new DifferenceView(Cp932::decode(Title()), QStringLiteral("ディスク上の版 %1").arg(m_document->offeredPath()),
                           QStringLiteral("この画面の文章"), m_document->difference(), this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
}

void TMemoForm::TakeDiskButtonClick()
{
    m_document->takeDiskVersion();
}

void TMemoForm::KeepOwnButtonClick()
{
    m_document->keepOwnVersion();
}

void TMemoForm::FormDestroy()
{
    if (!m_document->isUnsaved())
        return;
    try {
        m_document->save(EntryDocument::OnConflict::KeepBoth);
    } catch (const AppError &e) {
        if (!m_document->hasRecoveryCopy())
            throw;
        // The window is gone: the box can only say what the next start
        // will offer, never ask for an edit that can no longer be made.
        throw AppError(m_document->keptForNextStart(e.message()));
    }
}

void TMemoForm::FormClose(CloseAction &action)
{
    action = CloseAction::Free;
}

void TMemoForm::closeEvent(QCloseEvent *event)
{
    CloseAction action = CloseAction::Minimize;
    ErrorBox::guard([&] { FormClose(action); });
    if (action == CloseAction::Minimize) {
        event->ignore();
        showMinimized();
        return;
    }
    // Saved before the window goes, so that a failure can keep it open:
    // the text stays where the person can see it and try again.
    if (m_document->isUnsaved()) {
        // Characters the journal cannot hold (from another editor's UTF-8
        // file) are refused as typing refuses them: said in the window,
        // which stays open, without a box to answer.
        if (m_document->refuseUnencodable()) {
            QApplication::beep();
            event->ignore();
            return;
        }
        bool saved = false;
        if (!ErrorBox::guard([&] { saved = m_document->save(EntryDocument::OnConflict::Ask); }) || !saved) {
            event->ignore();
            return;
        }
    }
    setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow::closeEvent(event);
}

void TMemoForm::MemoKeyUp(int key, Qt::KeyboardModifiers shift)
{
    if (!TemplateStore::isTemplateKey(key))
        return;
    if (shift & Qt::ShiftModifier) {
        const QString selected = Memo->textCursor().selectedText();
        TemplateStore::store(key, EntryText::toFile(selected).value_or(QByteArray()));
        return;
    }
    if (m_document->isReadOnly())
        return;
    if (const std::optional<QByteArray> text = TemplateStore::filled(key, Clock::today()))
        Memo->replaceSelection(EntryText::toEditor(*text));
}

void TMemoForm::setWordWrap(bool wrap)
{
    Memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

void TMemoForm::setFontSize(qint32 points)
{
    QFont font = QApplication::font(Memo);
    if (points > 0)
        font.setPointSize(points);
    else if (points < 0)
        // A negative size names the character height in pixels at 96 dpi,
        // as the font sizes in the settings file always have.
        font.setPixelSize(qMax(1, qRound(-points * 96.0 / 72.0)));
    Memo->setFont(font);
}

} // namespace Quillory
