#include "FMemo.h"

#include "AppError.h"
#include "Clock.h"
#include "Cp932.h"
#include "EntryText.h"
#include "ErrorBox.h"
#include "MemoEdit.h"
#include "MemoIcon.h"
#include "RecoveryKeeper.h"
#include "TemplateStore.h"
#include "ViewSettings.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QCloseEvent>
#include <QMdiArea>
#include <QScrollBar>

TMemoForm *MemoForm = nullptr;

TMemoForm::TMemoForm(QMdiArea *owner, const QByteArray &title)
    : QMdiSubWindow(owner)
    , Memo(new MemoEdit)
    , NoticeLabel(new QLabel)
    , m_recovery(QDir::currentPath())
    , m_keeper(new RecoveryKeeper(m_recovery, [this] { return recoveryCopy(); }, this))
{
    setObjectName(QStringLiteral("MemoForm"));
    setWindowIcon(MemoIcon::icon());
    setBackgroundRole(QPalette::Button);
    Memo->setObjectName(QStringLiteral("Memo"));
    NoticeLabel->setObjectName(QStringLiteral("NoticeLabel"));
    NoticeLabel->setWordWrap(true);
    NoticeLabel->setTextFormat(Qt::PlainText);
    NoticeLabel->setMargin(4);
    NoticeLabel->setAutoFillBackground(true);
    NoticeLabel->setBackgroundRole(QPalette::ToolTipBase);
    NoticeLabel->setForegroundRole(QPalette::ToolTipText);
    NoticeLabel->hide();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(NoticeLabel);
    column->addWidget(Memo, 1);
    setWidget(body);
    setFocusProxy(Memo);
    setWordWrap(true);
    connect(Memo, &MemoEdit::keyReleased, this, [this](int key, Qt::KeyboardModifiers shift) {
        ErrorBox::guard([&] { MemoKeyUp(key, shift); });
    });
    connect(Memo->document(), &QTextDocument::contentsChanged, this, [this] {
        if (Memo->modified() && !m_readOnly)
            m_keeper->changed();
    });
    connect(Memo->document(), &QTextDocument::modificationChanged, this, [this](bool modified) {
        // Undone back to what the file holds: no copy is needed.
        if (!modified)
            m_keeper->forget(m_title);
    });
    connect(m_keeper, &RecoveryKeeper::writeFailed, this, [this] {
        showNotice(QStringLiteral("復旧用のコピーを %1 に書き込めません。文章はまだ保存されていません。")
                       .arg(QDir::toNativeSeparators(m_recovery.recoveryFolder())));
    });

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

TMemoForm *TMemoForm::create(QMdiArea *owner, const QByteArray &title)
{
    auto *form = new TMemoForm(owner, title);
    form->FormCreate();
    owner->addSubWindow(form);
    form->showMaximized();
    return form;
}

void TMemoForm::setTitle(const QByteArray &title)
{
    m_title = title;
    setWindowTitle(Cp932::decode(title));
}

void TMemoForm::showNotice(const QString &notice)
{
    NoticeLabel->setText(notice);
    NoticeLabel->setVisible(!notice.isEmpty());
}

void TMemoForm::makeReadOnly(const QString &notice)
{
    m_readOnly = true;
    Memo->setReadOnly(true);
    Memo->setModified(false);
    showNotice(notice);
}

void TMemoForm::FormCreate()
{
    m_store = EntryStore(m_title);
    if (m_title.isEmpty()) {
        // Nothing can be read or kept under no name: say so before any
        // typing is lost.
        makeReadOnly(QStringLiteral("題名が空のため、この日記は書き込めません。"));
        return;
    }
    if (!m_store.namesFile()) {
        makeReadOnly(QStringLiteral("題名「%1」はファイルの名前にできないため、この日記は書き込めません。")
                         .arg(Cp932::decode(m_title)));
        return;
    }
    QByteArray bytes;
    const EntryStore::Loaded loaded = m_store.load(MaxEditableBytes, &bytes);
    Year = m_store.year();
    Month = m_store.month();
    switch (loaded) {
    case EntryStore::Loaded::Nothing:
        break;
    case EntryStore::Loaded::TooLarge:
        Memo->clear();
        Memo->setPlaceholderText(
            QStringLiteral("%1 は大きすぎるため表示できません。ファイルはそのまま残ります。").arg(m_store.fileName()));
        makeReadOnly(QString());
        break;
    case EntryStore::Loaded::Unreadable:
        Memo->clear();
        makeReadOnly(QStringLiteral("ファイル %1 を読めないため、表示も書き込みもできません。ファイルはそのまま残ります。")
                         .arg(m_store.fileName()));
        break;
    case EntryStore::Loaded::Text: {
        const QString text = EntryText::toEditor(bytes);
        if (text != Memo->text())
            Memo->setText(text);
        Memo->setModified(false);
        break;
    }
    }
}

RecoveryCopy TMemoForm::recoveryCopy() const
{
    RecoveryCopy copy;
    copy.journal = QDir::currentPath();
    copy.title = m_title;
    copy.fileName = m_store.fileName();
    copy.base = m_store.base();
    copy.written = QDateTime::currentDateTimeUtc();
    copy.text = Memo->text();
    return copy;
}

bool TMemoForm::keepRecoveryCopy()
{
    if (m_readOnly || !Memo->modified())
        return true;
    if (!m_keeper->pending() && m_keeper->hasCopy())
        return true;
    m_keeper->changed();
    return m_keeper->flush();
}

QString TMemoForm::recoveryCopyPath() const
{
    return m_recovery.pathFor(m_title);
}

void TMemoForm::takeRecoveredText(const QString &text)
{
    if (m_readOnly)
        return;
    Memo->setText(text);
    Memo->setModified(true);
    m_keeper->changed();
}

void TMemoForm::save()
{
    // The copy first: should the save fail or the program die in it, the
    // text is still somewhere.
    keepRecoveryCopy();
    m_store.save(Memo->text());
    Memo->setModified(false);
    m_keeper->forget(m_title);
}

void TMemoForm::FormDestroy()
{
    if (m_title.isEmpty() || !Memo->modified() || m_readOnly)
        return;
    try {
        save();
    } catch (const AppError &e) {
        if (!m_keeper->hasCopy())
            throw;
        throw AppError(e.message() + QStringLiteral("\n入力した文章は %1 に残してあります")
                                         .arg(QDir::toNativeSeparators(recoveryCopyPath())));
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
    if (!m_title.isEmpty() && Memo->modified() && !m_readOnly && !ErrorBox::guard([this] { save(); })) {
        event->ignore();
        return;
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
    if (m_readOnly)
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
