#pragma once

#include "entries/core/EntryStore.h"
#include "entries/core/EntryText.h"
#include "entries/core/RecoveryStore.h"

#include <QByteArray>
#include <QMdiSubWindow>
#include <QString>

#include <optional>

class QLabel;
class QMdiArea;

namespace Quillory {

class EntryWatch;
class MemoEdit;
class OutsideChangeBar;
class RecoveryKeeper;

// The editor window of one entry. It reads the entry's text when it is
// created and writes it back, if it was changed, when it is closed or
// destroyed. Until then a recovery copy keeps the unsaved text safe from a
// crash; a save that fails keeps the window open with its text.
//
// Other programs may change the file meanwhile (another editor, a sync
// tool). The window watches it and looks again before every save: a window
// without unsaved changes takes the new text (undo brings the old one
// back); one with unsaved changes asks in a bar, and a save that cannot
// ask (the program ending) keeps the other version beside the entry.
class TMemoForm final : public QMdiSubWindow
{
    Q_OBJECT

public:
    // Constructs the window in the frame's client area; FormCreate has not
    // run yet (create() does both).
    // journal: the journal folder, the working directory.
    TMemoForm(QMdiArea *owner, const QString &journal, const QByteArray &title);
    ~TMemoForm() override;

    // Construction, then the create handler, then the window shown
    // maximised: the order in which an entry window comes into being.
    static TMemoForm *create(QMdiArea *owner, const QString &journal, const QByteArray &title);

    MemoEdit *Memo;
    // A line above the editor that says why the text cannot be changed or
    // what happened to it; hidden when there is nothing to say.
    QLabel *NoticeLabel;
    // Shown when another program changed the file while the text holds
    // unsaved changes.
    OutsideChangeBar *ChangeBar;
    qint32 Year = 0;
    qint32 Month = 0;

    const QByteArray &Title() const { return m_title; }
    void setTitle(const QByteArray &title);

    const QString &FileName() const { return m_store.fileName(); }

    void FormCreate();
    void FormDestroy();
    // Without a close handler an entry window would only be minimised.
    enum class CloseAction { Minimize, Free };
    void FormClose(CloseAction &action);
    void MemoKeyUp(int key, Qt::KeyboardModifiers shift);
    // The change bar's buttons: the difference between the version on disk
    // and the window's text; the version on disk into the window (the
    // window's text kept aside first); the window's text kept (the version
    // on disk kept beside the entry first).
    void DifferenceButtonClick();
    void TakeDiskButtonClick();
    void KeepOwnButtonClick();

    // Looks at the entry's file now and acts on what another program did
    // to it. The watch calls it when the file or its folder changed.
    void checkDisk();
    // The difference the change bar offers to show.
    QString differenceText() const;
    // What the text was read as (UTF-8: another editor's file, converted
    // to code page 932 at the next save).
    EntryEncoding::Kind encoding() const { return m_encoding; }

    // Word wrap with the scroll bars that go with it: vertical only when
    // lines wrap, both when they do not.
    void setWordWrap(bool wrap);
    void setFontSize(qint32 points);

    // Writes the recovery copy now when the text holds changes it does not
    // have yet: before anything that may stop (a message box, the end of
    // the program). False when it could not be written.
    bool keepRecoveryCopy();
    // The file the recovery copy of this window's text is kept in.
    QString recoveryCopyPath() const;
    // Puts text into the window as unsaved changes (a recovered copy).
    void takeRecoveredText(const QString &text);
    // Whether the text can be changed and saved at all.
    bool isReadOnly() const { return m_readOnly; }
    void showNotice(const QString &notice);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void makeReadOnly(const QString &notice);
    RecoveryCopy recoveryCopy() const;
    // What a version from another program found at a save does: the bar
    // asks (a window closed by the person), or both versions are kept (the
    // program ending, when nobody can be asked).
    enum class OnConflict { Ask, KeepBoth };
    // Saves a modified text after a look at the file. False when the bar
    // asks first; AppError when no place takes the text.
    bool save(OnConflict onConflict);
    // What refuses a save of characters code page 932 cannot hold, naming
    // them; empty when the text holds none.
    QString unencodableRefusal() const;
    // Puts a text read from the file into the window as one step that undo
    // takes back; the window has no unsaved changes afterwards.
    void reload(const EntryText::Read &read);
    // Writes the version on disk beside the entry; returns its name.
    QString keepDiskVersion(const EntryStore::Disk &disk);
    void offerChoice(EntryStore::Disk disk);
    void closeChoice();
    // Whether the window holds just the text it had when another program
    // deleted its file: unsaved only so that the close writes it back.
    bool untouchedSinceVanished() const;
    void markSaved();
    void rewatch();
    QString utf8Notice() const;

    const QString m_journal;
    QByteArray m_title;
    EntryStore m_store;
    RecoveryStore m_recovery;
    RecoveryKeeper *m_keeper;
    EntryWatch *m_watch;
    // The version on disk the change bar offers.
    std::optional<EntryStore::Disk> m_offered;
    EntryEncoding::Kind m_encoding = EntryEncoding::Cp932;
    // The text of a window without changes of its own when its file was
    // deleted outside. Should the file come back (a sync tool making it
    // again) while the window still holds just this, the newer version is
    // taken as any outside change to an untouched window is.
    std::optional<QString> m_vanishedText;
    bool m_readOnly = false;
    bool m_reloading = false;
    // The notice goes at the next change to the text.
    bool m_noticeFades = false;
};

// The most recently created entry window.
extern TMemoForm *MemoForm;

} // namespace Quillory
