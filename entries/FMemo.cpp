#include "entries/FMemo.h"

#include "entries/DifferenceView.h"
#include "entries/MemoEdit.h"
#include "entries/MemoIcon.h"
#include "entries/OutsideChangeBar.h"
#include "entries/core/EntryFiles.h"
#include "entries/core/EntryText.h"
#include "entries/core/EntryWatch.h"
#include "entries/core/LineDiff.h"
#include "entries/core/RecoveryKeeper.h"
#include "entries/core/TemplateStore.h"
#include "entries/core/ViewSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/ErrorBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace Quillory {

TMemoForm *MemoForm = nullptr;

namespace {

// How often a save looks again when the file keeps changing under it.
constexpr int MaxLooks = 3;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

TMemoForm::TMemoForm(QMdiArea *owner, const QString &journal, const QByteArray &title)
    : QMdiSubWindow(owner)
    , Memo(new MemoEdit)
    , NoticeLabel(new QLabel)
    , ChangeBar(new OutsideChangeBar)
    , m_journal(journal)
    , m_recovery(journal)
    , m_keeper(new RecoveryKeeper(
          m_recovery, [this] { return recoveryCopy(); }, this))
    , m_watch(new EntryWatch(this))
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
    column->addWidget(ChangeBar);
    column->addWidget(Memo, 1);
    setWidget(body);
    setFocusProxy(Memo);
    setWordWrap(true);
    ErrorBox::connect(Memo, &MemoEdit::keyReleased, this, &TMemoForm::MemoKeyUp);
    connect(Memo->document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_reloading)
            return;
        if (m_noticeFades) {
            m_noticeFades = false;
            showNotice(QString());
        }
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

    ErrorBox::connect(m_watch, &EntryWatch::changed, this, &TMemoForm::checkDisk);
    ErrorBox::connect(ChangeBar->DifferenceButton, &QPushButton::clicked, this, &TMemoForm::DifferenceButtonClick);
    ErrorBox::connect(ChangeBar->TakeDiskButton, &QPushButton::clicked, this, &TMemoForm::TakeDiskButtonClick);
    ErrorBox::connect(ChangeBar->KeepOwnButton, &QPushButton::clicked, this, &TMemoForm::KeepOwnButtonClick);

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

TMemoForm *TMemoForm::create(QMdiArea *owner, const QString &journal, const QByteArray &title)
{
    auto *form = new TMemoForm(owner, journal, title);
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
    m_watch->watch({});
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
    const EntryStore::Loaded loaded = m_store.load(EntryFiles::MaxEditableBytes, &bytes);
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
        makeReadOnly(
            QStringLiteral("ファイル %1 を読めないため、表示も書き込みもできません。ファイルはそのまま残ります。")
                .arg(m_store.fileName()));
        break;
    case EntryStore::Loaded::ConflictCopy:
        makeReadOnly(QStringLiteral(
                         "%1 は同期ツールなどが残した別の版のファイルのため、日記としては開かず、書き換えもしません。")
                         .arg(m_store.fileName()));
        return;
    case EntryStore::Loaded::Text: {
        const EntryText::Read read = EntryText::fromFile(bytes);
        if (read.text != Memo->text())
            Memo->setText(read.text);
        Memo->setModified(false);
        m_encoding = read.encoding;
        if (m_encoding == EntryEncoding::Utf8)
            showNotice(utf8Notice());
        break;
    }
    }
    if (!m_readOnly)
        rewatch();
}

QString TMemoForm::utf8Notice() const
{
    QString notice = QStringLiteral("%1 は UTF-8 で保存されています。読めるように表示しました。"
                                    "変更して保存すると、日記の文字コード（シフトJIS）に変換して保存します。")
                         .arg(m_store.fileName());
    const QString bad = Cp932::unencodable(Memo->text());
    if (!bad.isEmpty())
        notice += QStringLiteral("ただし「%1」はシフトJIS にない文字のため、それらを消すまで保存できません。").arg(bad);
    return notice;
}

void TMemoForm::rewatch()
{
    m_watch->watch(m_store.watchedPaths());
}

RecoveryCopy TMemoForm::recoveryCopy() const
{
    RecoveryCopy copy;
    copy.journal = m_journal;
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
    m_vanishedText.reset();
    Memo->setText(text);
    Memo->setModified(true);
    m_keeper->changed();
}

QString TMemoForm::unencodableRefusal() const
{
    QString text = Memo->text();
    text.replace(QChar::LineSeparator, u'\n');
    const QString bad = Cp932::unencodable(text);
    if (bad.isEmpty())
        return QString();
    return QStringLiteral("「%1」は日記に保存できない文字のため、%2 を保存できません。"
                          "それらの文字を消してから保存してください")
        .arg(bad, m_store.fileName());
}

bool TMemoForm::save(OnConflict onConflict)
{
    // The copy first: should the save fail or the program die in it, the
    // text is still somewhere.
    keepRecoveryCopy();
    if (const QString refusal = unencodableRefusal(); !refusal.isEmpty())
        throw AppError(refusal);
    for (int look = 0; look < MaxLooks; ++look) {
        EntryStore::Disk disk = m_store.look(EntryFiles::MaxEditableBytes);
        switch (disk.kind) {
        case EntryStore::Disk::Unreadable:
            throw AppError(QStringLiteral("ほかのプログラムが %1 を変更し、そのファイルを読めないため、上書きしません")
                               .arg(disk.path));
        case EntryStore::Disk::Gone:
            m_store.adopt(disk);
            break;
        case EntryStore::Disk::Changed:
            if (EntryText::fromFile(disk.bytes).text == Memo->text() || untouchedSinceVanished()) {
                // The file holds this very text already, or it came back
                // before the watch saw it, to a window nobody typed in:
                // the version that came back is the newer one.
                m_store.adopt(disk);
                markSaved();
                rewatch();
                return true;
            }
            if (onConflict == OnConflict::Ask) {
                offerChoice(std::move(disk));
                return false;
            }
            ErrorBox::note(
                QStringLiteral("%1 はほかのプログラムでも変更されていたため、そちらの文章を %2 として残しました")
                    .arg(disk.path, keepDiskVersion(disk)));
            break;
        case EntryStore::Disk::Same:
            break;
        }
        if (m_store.save(Memo->text()) == EntryStore::Saved::Written) {
            m_encoding = EntryEncoding::Cp932;
            markSaved();
            rewatch();
            return true;
        }
    }
    throw AppError(
        QStringLiteral("ほかのプログラムが %1 を書き換え続けているため、保存できません").arg(m_store.fileName()));
}

bool TMemoForm::untouchedSinceVanished() const
{
    return m_vanishedText && *m_vanishedText == Memo->text();
}

void TMemoForm::markSaved()
{
    m_vanishedText.reset();
    closeChoice();
    Memo->setModified(false);
    m_keeper->forget(m_title);
}

QString TMemoForm::keepDiskVersion(const EntryStore::Disk &disk)
{
    const QString side = EntryFiles::keepDiskVersion(disk.path, disk.bytes, QDateTime::currentDateTime());
    m_store.adopt(disk);
    return side;
}

void TMemoForm::reload(const EntryText::Read &read)
{
    m_reloading = true;
    const int position = Memo->textCursor().position();
    QTextCursor all(Memo->document());
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.insertText(read.text);
    all.endEditBlock();
    QTextCursor caret(Memo->document());
    caret.setPosition(qMin(position, Memo->document()->characterCount() - 1));
    Memo->setTextCursor(caret);
    Memo->setModified(false);
    m_reloading = false;
    m_encoding = read.encoding;
    m_vanishedText.reset();
}

void TMemoForm::offerChoice(EntryStore::Disk disk)
{
    const QString path = disk.path;
    m_offered = std::move(disk);
    ChangeBar->showFor(path);
}

void TMemoForm::closeChoice()
{
    m_offered.reset();
    ChangeBar->hide();
}

void TMemoForm::checkDisk()
{
    if (m_readOnly || m_title.isEmpty())
        return;
    EntryStore::Disk disk = m_store.look(EntryFiles::MaxEditableBytes);
    switch (disk.kind) {
    case EntryStore::Disk::Same:
        // Put back as it was: nothing is left to decide.
        closeChoice();
        return;
    case EntryStore::Disk::Unreadable:
        showNotice(QStringLiteral("ほかのプログラムが %1 を変更しましたが、そのファイルを読めません。"
                                  "読めるようになるまで、この画面の文章では上書きしません。")
                       .arg(disk.path));
        return;
    case EntryStore::Disk::Gone:
        m_store.adopt(disk);
        closeChoice();
        if (!Memo->modified()) {
            // Written again when the window closes.
            m_vanishedText = Memo->text();
            Memo->setModified(true);
            m_keeper->changed();
        }
        m_noticeFades = false;
        showNotice(QStringLiteral("%1 はほかのプログラムに削除されました。文章はこの画面に残してあり、"
                                  "閉じるときに同じ場所へ保存し直します。")
                       .arg(disk.path));
        return;
    case EntryStore::Disk::Changed:
        break;
    }
    const EntryText::Read read = EntryText::fromFile(disk.bytes);
    if (read.text == Memo->text()) {
        // Back as it was: the notice that it went has nothing left to say.
        if (m_vanishedText)
            showNotice(QString());
        m_store.adopt(disk);
        if (Memo->modified())
            markSaved();
        closeChoice();
        rewatch();
        return;
    }
    if (Memo->modified() && !untouchedSinceVanished()) {
        offerChoice(std::move(disk));
        return;
    }
    reload(read);
    m_store.adopt(disk);
    closeChoice();
    rewatch();
    QString notice = QStringLiteral("ほかのプログラムが %1 を書き換えたため、読み込み直しました。"
                                    "元に戻す（Ctrl+Z）で前の文章に戻せます。")
                         .arg(disk.path);
    if (m_encoding == EntryEncoding::Utf8)
        notice += utf8Notice();
    showNotice(notice);
    m_noticeFades = true;
}

QString TMemoForm::differenceText() const
{
    if (!m_offered)
        return QString();
    const QString disk = EntryText::fromFile(m_offered->bytes).text;
    return QStringLiteral("- ディスク上の版 %1\n+ この画面の文章\n\n").arg(shown(m_offered->path))
           + LineDiff::toText(LineDiff::compare(disk.split(u'\n'), Memo->text().split(u'\n')));
}

void TMemoForm::DifferenceButtonClick()
{
    if (!m_offered)
        return;
    auto *view = new DifferenceView(Cp932::decode(m_title), differenceText(), this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
}

void TMemoForm::TakeDiskButtonClick()
{
    if (!m_offered)
        return;
    // The newest version is the one taken.
    EntryStore::Disk disk = m_store.look(EntryFiles::MaxEditableBytes);
    if (disk.kind != EntryStore::Disk::Changed) {
        checkDisk();
        return;
    }
    const EntryText::Read read = EntryText::fromFile(disk.bytes);
    QString kept;
    if (Memo->modified() && read.text != Memo->text()) {
        // The window's text first goes where it can be found again.
        if (keepRecoveryCopy())
            kept = m_recovery.setAside(recoveryCopyPath(), QDateTime::currentDateTimeUtc());
        if (kept.isEmpty())
            throw AppError(QStringLiteral("この画面の文章を残せないため、ディスク上の版には置き換えませんでした"));
    }
    reload(read);
    m_keeper->forget(m_title);
    m_store.adopt(disk);
    closeChoice();
    rewatch();
    if (!kept.isEmpty()) {
        showNotice(QStringLiteral("ディスク上の版を読み込みました。この画面にあった文章は %1 に %2 日間残してあり、"
                                  "その後は削除されます。元に戻す（Ctrl+Z）でも戻せます。")
                       .arg(shown(kept), QString::number(RecoveryStore::KeepDiscardedDays)));
        m_noticeFades = true;
    }
}

void TMemoForm::KeepOwnButtonClick()
{
    if (!m_offered)
        return;
    EntryStore::Disk disk = m_store.look(EntryFiles::MaxEditableBytes);
    if (disk.kind != EntryStore::Disk::Changed) {
        checkDisk();
        return;
    }
    if (EntryText::fromFile(disk.bytes).text == Memo->text()) {
        checkDisk();
        return;
    }
    const QString side = keepDiskVersion(disk);
    closeChoice();
    rewatch();
    showNotice(QStringLiteral("ディスク上の版を %1 として残しました。この画面の文章は、閉じるときに %2 へ保存します。")
                   .arg(shown(side), shown(disk.path)));
    m_noticeFades = false;
}

void TMemoForm::FormDestroy()
{
    if (m_title.isEmpty() || !Memo->modified() || m_readOnly)
        return;
    try {
        save(OnConflict::KeepBoth);
    } catch (const AppError &e) {
        if (!m_keeper->hasCopy())
            throw;
        throw AppError(
            e.message()
            + QStringLiteral("\n入力した文章は %1 に残してあります").arg(QDir::toNativeSeparators(recoveryCopyPath())));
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
    if (!m_title.isEmpty() && Memo->modified() && !m_readOnly) {
        // Characters the journal cannot hold (from another editor's UTF-8
        // file) are refused as typing refuses them: said in the window,
        // which stays open, without a box to answer.
        if (const QString refusal = unencodableRefusal(); !refusal.isEmpty()) {
            QApplication::beep();
            showNotice(refusal);
            m_noticeFades = true;
            event->ignore();
            return;
        }
        bool saved = false;
        if (!ErrorBox::guard([&] { saved = save(OnConflict::Ask); }) || !saved) {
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

} // namespace Quillory
