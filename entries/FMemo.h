#pragma once

#include "EntryStore.h"

#include <QByteArray>
#include <QMdiSubWindow>
#include <QString>

class MemoEdit;
class QMdiArea;

// The editor window of one entry. It reads the entry's text when it is
// created and writes it back, if it was changed, when it is destroyed.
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

    // Files beyond this size are shown read-only and never written: the
    // editor could not hold them whole.
    static constexpr qint64 MaxEditableBytes = qint64(256) * 1024 * 1024;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QByteArray m_title;
    EntryStore m_store;
    bool m_readOnly = false;
};

// The most recently created entry window.
extern TMemoForm *MemoForm;
