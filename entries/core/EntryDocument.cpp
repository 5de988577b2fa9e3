/*
 * Carries an entry's text between the editor and its file. open() loads the file and starts the
 * watch; after that, changes on disk come in through checkDisk(), while save() takes its own look
 * before it writes. Both compare the disk with the version the store last adopted, so adopting a
 * version is what lets the next save write over it. A conflict waits in m_offered until
 * takeDiskVersion(), keepOwnVersion() or a later look settles it. Editor changes come back through
 * textChanged() and modificationChanged(), also when the document itself caused them.
 */
#include "entries/core/EntryDocument.h"

#include "entries/core/EntryEditor.h"
#include "entries/core/EntryFiles.h"
#include "entries/core/EntryWatch.h"
#include "entries/core/KeptVersions.h"
#include "entries/core/RecoveryKeeper.h"
#include "platform/AppError.h"
#include "platform/Cp932.h"
#include "platform/ErrorBox.h"
#include "platform/FileMessages.h"

#include <QDateTime>
#include <QDir>

namespace Quillory {

namespace {

// How often a save looks again when the file keeps changing under it.
constexpr int MaxLooks = 3;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// recoveryCopy() runs when the keeper calls the lambda, so a copy holds the text and title of that
// moment. m_recovery is declared before m_keeper in the class and so is ready when the keeper gets
// it.
EntryDocument::EntryDocument(const QString &journal, const QByteArray &title, EntryEditor &editor, QObject *parent)
    : QObject(parent)
    , m_journal(journal)
    , m_title(title)
    , m_editor(editor)
    , m_recovery(journal)
    , m_keeper(new RecoveryKeeper(
          m_recovery, [this] { return recoveryCopy(); }, this))
    , m_watch(new EntryWatch(this))
{
    connect(m_keeper, &RecoveryKeeper::writeFailed, this, [this] {
        showNotice(QStringLiteral("復旧用のコピーを %1 に書き込めません。文章はまだ保存されていません。")
                       .arg(QDir::toNativeSeparators(m_recovery.recoveryFolder())));
    });
    ErrorBox::connect(m_watch, &EntryWatch::changed, this, &EntryDocument::checkDisk);
    // A sync tool leaves its conflict file beside the entry: the watch on
    // the entry's folder sees it come (and go).
    connect(m_watch, &EntryWatch::changed, this, &EntryDocument::keptVersionsChanged);
}

void EntryDocument::setTitle(const QByteArray &title)
{
    m_title = title;
    reportUnsaved();
}

void EntryDocument::reportUnsaved()
{
    const bool unsaved = isUnsaved();
    if (unsaved == m_reportedUnsaved)
        return;
    m_reportedUnsaved = unsaved;
    Q_EMIT unsavedChanged(unsaved);
}

void EntryDocument::tell(const QString &notice, bool fades)
{
    m_noticeFades = fades;
    Q_EMIT noticeChanged(notice, fades);
}

void EntryDocument::showNotice(const QString &notice)
{
    tell(notice, m_noticeFades);
}

// m_readOnly goes first: from then on isUnsaved() is false whatever the editor says, so a
// modificationChanged() caused by setModified(false) already reports the final state. Nothing sets
// m_readOnly back, so the document stays read-only for good.
void EntryDocument::makeReadOnly(const QString &reason, ReasonShown shown)
{
    m_readOnly = true;
    m_watch->watch({});
    m_editor.setModified(false);
    reportUnsaved();
    Q_EMIT madeReadOnly(reason, shown);
}

void EntryDocument::open()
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
    // The case Nothing leaves the editor as it is and still reaches rewatch() at the end, so that
    // a file another program creates for the entry is noticed. Read-only cases skip rewatch(),
    // because makeReadOnly() has just emptied the watch.
    switch (m_store.load(EntryFiles::MaxEditableBytes, &bytes)) {
    case EntryStore::Loaded::Nothing:
        break;
    case EntryStore::Loaded::TooLarge:
        m_editor.setText(QString());
        makeReadOnly(
            QStringLiteral("%1 は大きすぎるため表示できません。ファイルはそのまま残ります。").arg(m_store.fileName()),
            ReasonShown::InPlaceOfText);
        break;
    case EntryStore::Loaded::Unreadable:
        m_editor.setText(QString());
        makeReadOnly(
            QStringLiteral("ファイル %1 を読めないため、表示も書き込みもできません。ファイルはそのまま残ります。")
                .arg(m_store.fileName()));
        break;
    case EntryStore::Loaded::ConflictCopy:
        makeReadOnly(QStringLiteral(
                         "%1 は同期ツールなどが残した別の版のファイルのため、日記としては開かず、書き換えもしません。")
                         .arg(m_store.fileName()));
        return;
    case EntryStore::Loaded::ByteNamed: {
        // Saving would leave two files for one day; the person renames the
        // file (or lets the program make it anew) knowingly instead.
        m_editor.setText(EntryText::fromFile(bytes).text);
        makeReadOnly(QStringLiteral("%1 はファイルの名前がシフトJIS のバイトのままのため、読み取り専用で開きました。"
                                    "名前を直すまで書き込みません。")
                         .arg(m_store.fileName()));
        return;
    }
    case EntryStore::Loaded::Text: {
        Q_EMIT diskVersionRead(m_store.fileName(), bytes);
        const EntryText::Read read = EntryText::fromFile(bytes);
        if (read.text != m_editor.text())
            m_editor.setText(read.text);
        m_editor.setModified(false);
        m_encoding = read.encoding;
        if (read.binary)
            showNotice(binaryNotice());
        else if (m_encoding == EntryEncoding::Utf8)
            showNotice(utf8Notice());
        break;
    }
    }
    if (!m_readOnly)
        rewatch();
}

bool EntryDocument::isUnsaved() const
{
    return !m_title.isEmpty() && m_editor.modified() && !m_readOnly;
}

void EntryDocument::textChanged()
{
    if (m_reloading)
        return;
    // tell() with false also clears m_noticeFades, so the notice is taken down once and further
    // typing sends no more noticeChanged().
    if (m_noticeFades)
        tell(QString(), false);
    if (m_editor.modified() && !m_readOnly)
        m_keeper->changed();
}

void EntryDocument::modificationChanged(bool modified)
{
    // Undone back to what the file holds: no copy is needed.
    if (!modified)
        m_keeper->forget(m_title);
    if (!m_reloading)
        reportUnsaved();
}

QString EntryDocument::binaryNotice() const
{
    return QStringLiteral("%1 は文章ではないデータ（画像など）のファイルのようです。"
                          "読めない部分も含めてそのまま表示しています。ここで書き換えない限り、"
                          "ファイルには手を加えません。")
        .arg(m_store.fileName());
}

QString EntryDocument::utf8Notice() const
{
    QString notice = QStringLiteral("%1 は UTF-8 で保存されています。読めるように表示しました。"
                                    "変更して保存すると、日記の文字コード（シフトJIS）に変換して保存します。")
                         .arg(m_store.fileName());
    const QString bad = Cp932::unencodable(m_editor.text());
    if (!bad.isEmpty())
        notice += QStringLiteral("ただし「%1」はシフトJIS にない文字のため、それらを消すまで保存できません。").arg(bad);
    return notice;
}

void EntryDocument::rewatch()
{
    m_watch->watch(m_store.watchedPaths());
}

RecoveryCopy EntryDocument::recoveryCopy() const
{
    RecoveryCopy copy;
    copy.journal = m_journal;
    copy.title = m_title;
    copy.fileName = m_store.fileName();
    copy.base = m_store.base();
    copy.written = QDateTime::currentDateTimeUtc();
    copy.text = m_editor.text();
    return copy;
}

// True also means there was nothing to write: the text is read-only or unmodified, or the copy on
// disk is up to date, which holds when nothing is pending and a copy exists.
bool EntryDocument::keepRecoveryCopy()
{
    if (m_readOnly || !m_editor.modified())
        return true;
    if (!m_keeper->pending() && m_keeper->hasCopy())
        return true;
    m_keeper->changed();
    return m_keeper->flush();
}

bool EntryDocument::hasRecoveryCopy() const
{
    return m_keeper->hasCopy();
}

QString EntryDocument::recoveryCopyPath() const
{
    return m_recovery.pathFor(m_title);
}

void EntryDocument::takeRecoveredText(const QString &text)
{
    if (m_readOnly)
        return;
    // The recovered text is not the one the editor had when its file vanished, so a file that
    // comes back must not replace it unasked.
    m_vanishedText.reset();
    m_editor.setText(text);
    m_editor.setModified(true);
    m_keeper->changed();
}

QString EntryDocument::unencodableRefusal() const
{
    QString text = m_editor.text();
    // Qt's line separator (U+2028) stands for a line break, which the file can hold; left in, it
    // would be named as a character that cannot be saved.
    text.replace(QChar::LineSeparator, u'\n');
    const QString bad = Cp932::unencodable(text);
    if (bad.isEmpty())
        return QString();
    return QStringLiteral("「%1」は日記に保存できない文字のため、%2 を保存できません。"
                          "それらの文字を消してから保存してください")
        .arg(bad, m_store.fileName());
}

// Characters that cannot be saved take precedence over why. If the text holds ♥, the message names
// it and the file and leaves why out; otherwise it starts with why, which must come without a
// closing 。 as one is added here.
QString EntryDocument::keptForNextStart(const QString &why) const
{
    QString text = m_editor.text();
    text.replace(QChar::LineSeparator, u'\n');
    const QString bad = Cp932::unencodable(text);
    const QString reason = bad.isEmpty()
                               ? why
                               : QStringLiteral("「%1」は日記に保存できない文字のため、%2 を保存できませんでした")
                                     .arg(bad, m_store.fileName());
    return reason
           + QStringLiteral("。\n入力した文章は失われていません。復元用のコピーとして残してあり、次に起動したときに"
                            "復元するかどうかを選べます");
}

bool EntryDocument::refuseUnencodable()
{
    const QString refusal = unencodableRefusal();
    if (refusal.isEmpty())
        return false;
    tell(refusal, true);
    return true;
}

bool EntryDocument::saveNow()
{
    if (m_readOnly || m_title.isEmpty())
        return false;
    if (!isUnsaved()) {
        tell(QStringLiteral("保存する変更はありません。"), true);
        return true;
    }
    if (!save(OnConflict::Ask))
        return false;
    tell(QStringLiteral("%1 に保存しました。").arg(m_store.fileName()), true);
    return true;
}

bool EntryDocument::save(OnConflict onConflict)
{
    // The copy first: should the save fail or the program die in it, the
    // text is still somewhere.
    keepRecoveryCopy();
    if (const QString refusal = unencodableRefusal(); !refusal.isEmpty())
        throw AppError(refusal);
    // Each pass looks at the disk and then tries to write. When m_store.save() returns anything
    // but Written, another pass starts with a fresh look; after three passes without success the
    // AppError at the end is thrown. A break inside the switch leaves only the switch and goes on
    // to the write in the same pass.
    for (int look = 0; look < MaxLooks; ++look) {
        EntryStore::Disk disk = m_store.look(EntryFiles::MaxEditableBytes);
        switch (disk.kind) {
        case EntryStore::Disk::Unreadable:
            throw AppError(QStringLiteral("ほかのプログラムが %1 を変更し、そのファイルを読めないため、上書きしません")
                               .arg(disk.path));
        case EntryStore::Disk::Gone:
            Q_EMIT fileGone(disk.path);
            m_store.adopt(disk);
            break;
        case EntryStore::Disk::Changed: {
            Q_EMIT diskVersionRead(disk.path, disk.bytes);
            if (EntryText::fromFile(disk.bytes).text == m_editor.text() || untouchedSinceVanished()) {
                // The file holds this very text already, or it came back
                // before the watch saw it, to a text nobody typed in: the
                // version that came back is the newer one.
                markSaved();
                // The version on disk is adopted without a write, so its bytes stay as the other
                // program left them.
                settle(disk);
                return true;
            }
            if (onConflict == OnConflict::Ask) {
                offerChoice(std::move(disk));
                return false;
            }
            // The other version must be in its side file before the write further down replaces it
            // on disk.
            const QString side = EntryFiles::keepDiskVersion(disk.path, disk.bytes, QDateTime::currentDateTime());
            m_store.adopt(disk);
            ErrorBox::note(
                QStringLiteral("%1 はほかのプログラムでも変更されていたため、そちらの文章を %2 として残しました")
                    .arg(disk.path, side));
            break;
        }
        case EntryStore::Disk::Same:
            break;
        }
        QByteArray written;
        bool replacedLink = false;
        if (m_store.save(m_editor.text(), &written, &replacedLink) == EntryStore::Saved::Written) {
            // Told as a kept side copy is: the window may be closing.
            if (replacedLink)
                ErrorBox::note(FileMessages::linkReplaced(m_store.fileName()));
            m_encoding = EntryEncoding::Cp932;
            markSaved();
            rewatch();
            Q_EMIT saved(m_store.fileName(), written);
            return true;
        }
    }
    throw AppError(
        QStringLiteral("ほかのプログラムが %1 を書き換え続けているため、保存できません").arg(m_store.fileName()));
}

// Holds only while m_vanishedText is set, and a single typed character makes it false. Deleting
// that character makes it true again, as the texts are compared and not the edits.
bool EntryDocument::untouchedSinceVanished() const
{
    return m_vanishedText && *m_vanishedText == m_editor.text();
}

// Brings the editor, the choice and the recovery copy in line with a file that holds the text. The
// store is not touched: callers have written the version already or adopt it themselves.
void EntryDocument::markSaved()
{
    m_vanishedText.reset();
    closeChoice();
    m_editor.setModified(false);
    m_keeper->forget(m_title);
}

void EntryDocument::settle(const EntryStore::Disk &disk)
{
    m_store.adopt(disk);
    closeChoice();
    rewatch();
}

// m_reloading covers both editor calls, so the change reports they cause neither reach the keeper
// nor announce a half-done state; reportUnsaved() then speaks once for the result.
// modificationChanged(false) still drops the recovery copy, so a caller that wants to keep the old
// text must set it aside first.
void EntryDocument::reload(const EntryText::Read &read)
{
    m_reloading = true;
    m_editor.reload(read.text);
    m_editor.setModified(false);
    m_reloading = false;
    reportUnsaved();
    m_encoding = read.encoding;
    m_vanishedText.reset();
}

void EntryDocument::offerChoice(EntryStore::Disk disk)
{
    const QString path = disk.path;
    m_offered = std::move(disk);
    Q_EMIT choiceOffered(path);
}

// Emits even when no choice is open, so a receiver must accept choiceClosed() without a
// choiceOffered() before it.
void EntryDocument::closeChoice()
{
    m_offered.reset();
    Q_EMIT choiceClosed();
}

void EntryDocument::checkDisk()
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
        Q_EMIT fileGone(disk.path);
        m_store.adopt(disk);
        closeChoice();
        // Only a text without changes of its own is remembered in m_vanishedText. With typed
        // changes, a file that comes back with another text must lead to a choice instead of
        // replacing them.
        if (!m_editor.modified()) {
            // Written again when the entry closes.
            m_vanishedText = m_editor.text();
            m_editor.setModified(true);
            m_keeper->changed();
        }
        tell(QStringLiteral("%1 はほかのプログラムに削除されました。文章はこの画面に残してあり、"
                            "閉じるときに同じ場所へ保存し直します。")
                 .arg(disk.path),
             false);
        return;
    case EntryStore::Disk::Changed:
        Q_EMIT diskVersionRead(disk.path, disk.bytes);
        break;
    }
    const EntryText::Read read = EntryText::fromFile(disk.bytes);
    // Texts are compared, not bytes: a file that another program only converted to another
    // encoding can match here, and the editor is then left alone.
    if (read.text == m_editor.text()) {
        // Back as it was: the notice that it went has nothing left to say.
        if (m_vanishedText)
            showNotice(QString());
        if (m_editor.modified())
            markSaved();
        settle(disk);
        return;
    }
    // Reached only when the texts differ. Typed changes lead to the choice; a text that is
    // modified merely because its file vanished counts as untouched and is replaced.
    if (m_editor.modified() && !untouchedSinceVanished()) {
        offerChoice(std::move(disk));
        return;
    }
    reload(read);
    settle(disk);
    QString notice = QStringLiteral("ほかのプログラムが %1 を書き換えたため、読み込み直しました。"
                                    "元に戻す（Ctrl+Z）で前の文章に戻せます。")
                         .arg(disk.path);
    if (read.binary)
        notice += binaryNotice();
    else if (m_encoding == EntryEncoding::Utf8)
        notice += utf8Notice();
    tell(notice, true);
}

QList<LineDiff::Line> EntryDocument::difference() const
{
    if (!m_offered)
        return {};
    return LineDiff::compareTexts(EntryText::fromFile(m_offered->bytes).text, m_editor.text());
}

QString EntryDocument::offeredPath() const
{
    return m_offered ? shown(m_offered->path) : QString();
}

void EntryDocument::takeDiskVersion()
{
    if (!m_offered)
        return;
    // The newest version is the one taken.
    EntryStore::Disk disk = m_store.look(EntryFiles::MaxEditableBytes);
    // The file may have changed again since the choice was offered. If it is gone, unreadable or
    // back as it was known, there is no version to take, and checkDisk() handles what it finds.
    if (disk.kind != EntryStore::Disk::Changed) {
        checkDisk();
        return;
    }
    Q_EMIT diskVersionRead(disk.path, disk.bytes);
    const EntryText::Read read = EntryText::fromFile(disk.bytes);
    QString kept;
    // The old text is set aside before reload(), which makes the keeper forget its copy. kept
    // stays empty when either step fails, and the throw then leaves the editor, the store and the
    // choice as they were.
    if (m_editor.modified() && read.text != m_editor.text()) {
        // The editor's text first goes where it can be found again.
        if (keepRecoveryCopy())
            kept = m_recovery.setAside(recoveryCopyPath(), QDateTime::currentDateTimeUtc());
        if (kept.isEmpty())
            throw AppError(QStringLiteral("この画面の文章を残せないため、ディスク上の版には置き換えませんでした"));
    }
    reload(read);
    m_keeper->forget(m_title);
    settle(disk);
    if (!kept.isEmpty()) {
        tell(QStringLiteral("ディスク上の版を読み込みました。この画面にあった文章は、元に戻す（Ctrl+Z）で戻せます。"
                            "%1 日間は「表示」→「残してある版の一覧」からも開けます。")
                 .arg(RecoveryStore::KeepDiscardedDays),
             true);
        Q_EMIT keptVersionsChanged();
    }
}

void EntryDocument::keepOwnVersion()
{
    if (!m_offered)
        return;
    EntryStore::Disk disk = m_store.look(EntryFiles::MaxEditableBytes);
    // A version with the editor's own text needs no side copy; checkDisk() marks the text saved
    // and closes the choice.
    if (disk.kind != EntryStore::Disk::Changed || EntryText::fromFile(disk.bytes).text == m_editor.text()) {
        checkDisk();
        return;
    }
    Q_EMIT diskVersionRead(disk.path, disk.bytes);
    const QString side = EntryFiles::keepDiskVersion(disk.path, disk.bytes, QDateTime::currentDateTime());
    // Once the version is adopted, the next save finds the disk unchanged and writes over it. The
    // editor stays modified, so closing still saves.
    settle(disk);
    tell(QStringLiteral("ディスク上の版を %1 として残しました。この画面の文章は、閉じるときに %2 へ保存します。")
             .arg(shown(side), shown(disk.path)),
         false);
    Q_EMIT keptVersionsChanged();
}

QString EntryDocument::text() const
{
    return m_editor.text();
}

QList<KeptVersion> EntryDocument::keptVersions() const
{
    return KeptVersions::forEntry(m_recovery, m_title, year(), month());
}

void EntryDocument::takeKeptVersion(const KeptVersion &version)
{
    if (m_readOnly)
        return;
    const std::optional<QString> text = KeptVersions::text(version);
    if (!text)
        throw AppError(QStringLiteral("%1 はもう読めません。移動したか、削除された可能性があります。")
                           .arg(KeptVersions::describe(version)));
    m_vanishedText.reset();
    // This goes straight to the editor and not through the document's reload(), so textChanged()
    // and modificationChanged() take it as an edit and the text counts as unsaved.
    m_editor.reload(*text);
    m_editor.setModified(true);
    m_keeper->changed();
    // The text left for later is decided on now; it stays a week among
    // the discarded copies, as any copy the person lets go.
    if (version.kind == KeptVersion::Kind::LeftForLater)
        m_recovery.discard(version.path, QDateTime::currentDateTimeUtc());
    // Told after the text went in: textChanged() would take down a fading notice shown before it.
    tell(QStringLiteral("%1 を取り込みました。閉じるか Ctrl+S で保存します。元に戻す（Ctrl+Z）で前の文章に戻せます。")
             .arg(KeptVersions::describe(version)),
         true);
    Q_EMIT keptVersionsChanged();
}

} // namespace Quillory
