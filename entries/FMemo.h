#pragma once

#include "EntryStore.h"
#include "RecoveryStore.h"

#include <QByteArray>
#include <QMdiSubWindow>
#include <QString>

class MemoEdit;
class QLabel;
class QMdiArea;
class RecoveryKeeper;

// The editor window of one entry. It reads the entry's text when it is
// created and writes it back, if it was changed, when it is closed or
// destroyed. Until then a recovery copy keeps the unsaved text safe from a
// crash; a save that fails keeps the window open with its text.
class TMemoForm final : public QMdiSubWindow
{
    Q_OBJECT

public:
    // Constructs the window in the frame's client area; FormCreate has not
    // run yet (create() does both).
    TMemoForm(QMdiArea *owner, const QByteArray &title);
    ~TMemoForm() override;

    // Construction, then the create handler, then the window shown
    // maximised: the order in which an entry window comes into being.
    static TMemoForm *create(QMdiArea *owner, const QByteArray &title);

    MemoEdit *Memo;
    // A line above the editor that says why the text cannot be changed or
    // what happened to it; hidden when there is nothing to say.
    QLabel *NoticeLabel;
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

    // Files beyond this size are shown read-only and never written: the
    // editor could not hold them whole.
    static constexpr qint64 MaxEditableBytes = qint64(256) * 1024 * 1024;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void makeReadOnly(const QString &notice);
    RecoveryCopy recoveryCopy() const;
    // Saves a modified text; AppError when no place takes it.
    void save();

    QByteArray m_title;
    EntryStore m_store;
    RecoveryStore m_recovery;
    RecoveryKeeper *m_keeper;
    bool m_readOnly = false;
};

// The most recently created entry window.
extern TMemoForm *MemoForm;
