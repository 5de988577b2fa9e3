#pragma once

#include "entries/core/EntryDocument.h"
#include "entries/core/EntryEncoding.h"

#include <QByteArray>
#include <QMdiSubWindow>
#include <QString>

#include <functional>

class QLabel;
class QMdiArea;

namespace Quillory {

class KeptVersionsBar;
class MemoEdit;
class OutsideChangeBar;

// The editor window of one entry. It shows the entry's document
// (EntryDocument), which reads the text when the window is created and
// writes it back, if it was changed, when the window is closed or
// destroyed; until then a recovery copy keeps the unsaved text safe from a
// crash, and a save that fails keeps the window open with its text.
//
// Other programs may change the file meanwhile (another editor, a sync
// tool). The document decides what that means; the window shows its notice
// above the text and, while the text holds unsaved changes, asks in a bar.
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
    // prepare sees the document before it reads its file, so that what
    // listens to it hears the first reading too.
    static TMemoForm *create(QMdiArea *owner, const QString &journal, const QByteArray &title,
                             const std::function<void(TMemoForm *)> &prepare = {});

    MemoEdit *Memo;
    // A line above the editor that says why the text cannot be changed or
    // what happened to it; hidden when there is nothing to say.
    QLabel *NoticeLabel;
    // Shown when another program changed the file while the text holds
    // unsaved changes.
    OutsideChangeBar *ChangeBar;
    // Shown under the text while other versions of the entry are kept.
    KeptVersionsBar *VersionsBar;
    qint32 Year = 0;
    qint32 Month = 0;

    const QByteArray &Title() const { return m_document->title(); }
    // The caption is the title, followed by UnsavedMark while the text
    // holds changes its file does not have.
    void setTitle(const QByteArray &title);
    static constexpr QStringView UnsavedMark = u"（未保存）";

    const QString &FileName() const { return m_document->fileName(); }

    // The entry the window shows.
    EntryDocument *document() const { return m_document; }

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
    // Ctrl+S.
    void saveNow();
    // The kept versions bar's button.
    void VersionsButtonClick();

    // Looks at the entry's file now and acts on what another program did
    // to it. The watch calls it when the file or its folder changed.
    void checkDisk();
    // What the text was read as (UTF-8: another editor's file, converted
    // to code page 932 at the next save).
    EntryEncoding::Kind encoding() const { return m_document->encoding(); }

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
    bool isReadOnly() const { return m_document->isReadOnly(); }
    void showNotice(const QString &notice);
    // The window of the entry's other kept versions, with the given one
    // selected (the newest when it is not among them).
    void showKeptVersions(const std::optional<KeptVersion> &version = std::nullopt);
    // Looks again for the entry's other versions and shows how many.
    void refreshKeptVersions();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void noticeChanged(const QString &notice);
    void showCaption();
    void madeReadOnly(const QString &reason, EntryDocument::ReasonShown shown);

    EntryDocument *m_document;
};

// The most recently created entry window.
extern TMemoForm *MemoForm;

} // namespace Quillory
