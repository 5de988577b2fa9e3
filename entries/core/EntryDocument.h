#pragma once

#include "entries/core/EntryEncoding.h"
#include "entries/core/EntryStore.h"
#include "entries/core/EntryText.h"
#include "entries/core/KeptVersion.h"
#include "entries/core/LineDiff.h"
#include "entries/core/RecoveryCopy.h"
#include "entries/core/RecoveryStore.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace Quillory {

class EntryEditor;
class EntryWatch;
class RecoveryKeeper;

// An open entry: the file it was read from and goes back to, the watch on
// that file, and the recovery copy that keeps unsaved text safe from a
// crash. The text itself stays in the editor with its undo history; the
// document reads it, marks it saved or unsaved, puts in what it read, and
// tells the window by signals what to show.
//
// Other programs may change the file meanwhile (another editor, a sync
// tool). The document watches it and looks again before every save: a text
// without unsaved changes takes the new version (undo brings the old one
// back); one with unsaved changes is offered a choice, and a save that
// cannot ask (the program ending) keeps the other version beside the entry.
class EntryDocument final : public QObject
{
    Q_OBJECT

public:
    // What a version from another program found at a save does: the choice
    // is offered (a window closed by the person), or both versions are kept
    // (the program ending, when nobody can be asked).
    enum class OnConflict { Ask, KeepBoth };
    Q_ENUM(OnConflict)
    // Where the reason a text cannot be changed is said: above the text, or
    // in its place when there is no text to show.
    enum class ReasonShown { AboveText, InPlaceOfText };
    Q_ENUM(ReasonShown)

    // journal: the journal folder, the working directory. The editor
    // outlives the document.
    EntryDocument(const QString &journal, const QByteArray &title, EntryEditor &editor, QObject *parent = nullptr);

    const QByteArray &title() const { return m_title; }
    void setTitle(const QByteArray &title);

    // Reads the entry's file into the editor and watches it from then on.
    // A title that can name no file, a file that cannot be read or shown
    // whole, and a sync tool's conflict copy leave the document read-only.
    void open();

    // The file the text was read from or goes to (see EntryStore).
    const QString &fileName() const { return m_store.fileName(); }
    // 0 when the title is no date.
    int year() const { return m_store.year(); }
    int month() const { return m_store.month(); }
    // What the text was read as (UTF-8: another editor's file, converted to
    // code page 932 at the next save).
    EntryEncoding::Kind encoding() const { return m_encoding; }
    // Whether the text can be changed and saved at all.
    bool isReadOnly() const { return m_readOnly; }
    // Whether the editor holds changes that closing the entry must save.
    bool isUnsaved() const;
    // The editor's text as the file would hold it.
    QString text() const;

    // What the editor tells: its text changed (typing, a paste, undo), and
    // whether it now holds changes the file does not have.
    void textChanged();
    void modificationChanged(bool modified);

    // Saves the text after a look at the file. False when a choice is
    // offered first; AppError when no place takes the text, or when it
    // holds characters the journal cannot hold.
    bool save(OnConflict onConflict);
    // Ctrl+S: the text saved now, as closing would save it, and said in a
    // notice that goes at the next change. False when it was not saved: a
    // choice is offered first, or the text cannot be saved at all.
    bool saveNow();
    // When the text holds characters code page 932 cannot hold, says which
    // in a notice that goes at the next change, and returns true: a save
    // would be refused.
    bool refuseUnencodable();
    // What to tell when the program ends without the text saved, for the
    // reason why (an AppError's message): the characters that stopped it,
    // if that was it, and that the recovery copy is offered at the next
    // start.
    QString keptForNextStart(const QString &why) const;

    // Looks at the entry's file now and acts on what another program did
    // to it. The watch calls it when the file or its folder changed.
    void checkDisk();
    // Whether a choice between the version on disk and the editor's text
    // is offered.
    bool hasChoice() const { return m_offered.has_value(); }
    // The difference between the two, as the choice offers to show it:
    // from the version on disk to the editor's text; empty when none is
    // offered.
    QList<LineDiff::Line> difference() const;
    // Where the version on disk the choice is about lies; empty when none
    // is offered.
    QString offeredPath() const;
    // The choice's answers: the version on disk into the editor (the
    // editor's text kept aside first), or the editor's text kept (the
    // version on disk kept beside the entry first).
    void takeDiskVersion();
    void keepOwnVersion();

    // Writes the recovery copy now when the text holds changes it does not
    // have yet: before anything that may stop (a message box, the end of
    // the program). False when it could not be written.
    bool keepRecoveryCopy();
    // Whether a copy of this entry's unsaved text is on disk now.
    bool hasRecoveryCopy() const;
    // The file the recovery copy of the text is kept in.
    QString recoveryCopyPath() const;
    // Puts text into the editor as unsaved changes (a recovered copy).
    void takeRecoveredText(const QString &text);
    // Shows a notice; whether a notice goes at the next change stays as it
    // was.
    void showNotice(const QString &notice);

    // The other versions of the entry that are kept (beside its file, in
    // the recovery store), newest first.
    QList<KeptVersion> keptVersions() const;
    // Puts a kept version's text into the editor as one step that undo
    // takes back, as unsaved changes. A text an earlier run left for later
    // is decided on by this: its copy is discarded (kept a week). AppError
    // when the version can no longer be read.
    void takeKeptVersion(const KeptVersion &version);

Q_SIGNALS:
    // The line above the text; empty hides it. fades: it goes at the next
    // change to the text.
    void noticeChanged(const QString &notice, bool fades);
    // Another program changed the file at path while the text holds
    // unsaved changes: the choice is offered until it is closed.
    void choiceOffered(const QString &path);
    void choiceClosed();
    // The text can no longer be changed or saved.
    void madeReadOnly(const QString &reason, Quillory::EntryDocument::ReasonShown shown);
    // The text was written to the entry's file at path, which now holds
    // bytes: what keeps a copy of entries (the search) takes the program's
    // own saves at once instead of finding them later on disk.
    void saved(const QString &path, const QByteArray &bytes);
    // A version was kept or taken: what keptVersions() gives may differ.
    void keptVersionsChanged();
    // The file at path was read and holds bytes: the version the window
    // opened, or one another program wrote since. What keeps every version
    // of entries (the history) takes it before anything can replace it.
    void diskVersionRead(const QString &path, const QByteArray &bytes);
    // The file at path is gone: another program deleted or moved it.
    void fileGone(const QString &path);
    // Whether the text holds changes its file does not have (isUnsaved())
    // changed: typing, undo back to the saved text, a save, a reload, the
    // text made read-only. Said once per change, never for a reload's own
    // steps.
    void unsavedChanged(bool unsaved);

private:
    void makeReadOnly(const QString &reason, ReasonShown shown = ReasonShown::AboveText);
    RecoveryCopy recoveryCopy() const;
    // What refuses a save of characters code page 932 cannot hold, naming
    // them; empty when the text holds none.
    QString unencodableRefusal() const;
    // Puts a text read from the file into the editor as one step that undo
    // takes back; the text has no unsaved changes afterwards.
    void reload(const EntryText::Read &read);
    // The version found on disk is the one known from now on: whatever it
    // asked of the person is settled, and the watch follows its file.
    void settle(const EntryStore::Disk &disk);
    void offerChoice(EntryStore::Disk disk);
    void closeChoice();
    // Whether the editor holds just the text it had when another program
    // deleted its file: unsaved only so that the close writes it back.
    bool untouchedSinceVanished() const;
    void markSaved();
    void rewatch();
    QString utf8Notice() const;
    QString binaryNotice() const;
    // Says unsavedChanged when isUnsaved() is no longer what was said.
    void reportUnsaved();
    // Shows a notice; fades says whether it goes at the next change.
    void tell(const QString &notice, bool fades);

    const QString m_journal;
    QByteArray m_title;
    EntryEditor &m_editor;
    EntryStore m_store;
    RecoveryStore m_recovery;
    RecoveryKeeper *m_keeper;
    EntryWatch *m_watch;
    // The version on disk the choice is about.
    std::optional<EntryStore::Disk> m_offered;
    EntryEncoding::Kind m_encoding = EntryEncoding::Cp932;
    // The text of an editor without changes of its own when its file was
    // deleted outside. Should the file come back (a sync tool making it
    // again) while the editor still holds just this, the newer version is
    // taken as any outside change to an untouched text is.
    std::optional<QString> m_vanishedText;
    bool m_readOnly = false;
    // The editor's own report of the reload under way is no change.
    bool m_reloading = false;
    // The notice goes at the next change to the text.
    bool m_noticeFades = false;
    // What unsavedChanged said last.
    bool m_reportedUnsaved = false;
};

} // namespace Quillory
