#pragma once

#include "entries/core/EntryEditor.h"
#include "entries/core/ImeComposition.h"

#include <QPlainTextEdit>

class QLabel;
class QTimer;

namespace Quillory {

// The entry editor. Besides plain editing it reports each key release whose
// press it received outside a composition (the function-key templates act
// on releases), keeps a composition the input method cancelled from coming
// back as text (see ImeComposition), and refuses characters that code page
// 932 cannot hold: the file could not keep them, so they are turned away
// where they are typed or pasted, with a notice, instead of vanishing at the
// next save. It holds the text of the entry's document (EntryEditor).
class MemoEdit final : public QPlainTextEdit, public EntryEditor
{
    Q_OBJECT

public:
    explicit MemoEdit(QWidget *parent = nullptr);

    // The text as the file holds it, and replacing it as a load does.
    QString text() const override;
    void setText(const QString &text) override;
    // Replacing it as one step that undo takes back; the caret stays with
    // the text around it.
    void reload(const QString &text) override;

    bool modified() const override;
    void setModified(bool modified) override;

    // Replaces the selection (or inserts at the caret) so that undo cannot
    // take it back, and marks the text modified; replacing a selection by
    // the same text changes nothing.
    void replaceSelection(const QString &text);

    // Selects length characters from position and scrolls them into view.
    void selectRange(int position, int length);
    // A short word over the text's top right corner that goes by itself
    // after a few seconds: what a key did or could not do. An empty text
    // takes it away at once. (A tool tip would go with the key's release.)
    void tell(const QString &text);
    // Where that word is shown, hidden while there is none.
    QLabel *PassingNotice;

    // The shown text of the most recent refusal, for the notice and tests.
    QString lastRefusal() const { return m_lastRefusal; }

Q_SIGNALS:
    void keyReleased(int virtualKey, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool acceptInput(const QString &text);
    void applyWithoutCommit(QInputMethodEvent *event);

    QString m_lastRefusal;
    QTimer *m_noticeTimer;
    ImeComposition m_composition{ImeComposition::programContext()};
};

} // namespace Quillory
