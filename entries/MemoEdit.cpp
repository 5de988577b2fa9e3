#include "MemoEdit.h"

#include "Cp932.h"
#include "VirtualKey.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>

MemoEdit::MemoEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(false);
}

QString MemoEdit::text() const
{
    // toRawText keeps every character (toPlainText would turn no-break
    // spaces into spaces); paragraphs come back as U+2029.
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

void MemoEdit::setText(const QString &text)
{
    setPlainText(text);
}

bool MemoEdit::modified() const
{
    return document()->isModified();
}

void MemoEdit::setModified(bool modified)
{
    document()->setModified(modified);
}

void MemoEdit::replaceSelection(const QString &text)
{
    QTextCursor cursor = textCursor();
    QString selected = cursor.selectedText();
    selected.replace(QChar::ParagraphSeparator, u'\n');
    // Putting back what is there (an empty template with nothing selected)
    // is no change: the entry must not become modified by it.
    if (selected == text)
        return;
    QTextDocument *doc = document();
    doc->setUndoRedoEnabled(false);
    cursor.insertText(text);
    setTextCursor(cursor);
    doc->setUndoRedoEnabled(true);
    doc->setModified(true);
}

bool MemoEdit::acceptInput(const QString &text)
{
    const QString bad = Cp932::unencodable(text);
    if (bad.isEmpty())
        return true;
    m_lastRefusal = QStringLiteral("「%1」は日記に保存できない文字のため入力できません").arg(bad);
    QApplication::beep();
    const QRect caret = cursorRect();
    QToolTip::showText(mapToGlobal(caret.bottomLeft()), m_lastRefusal, this);
    return false;
}

void MemoEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !acceptInput(text)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MemoEdit::keyReleaseEvent(QKeyEvent *event)
{
    QPlainTextEdit::keyReleaseEvent(event);
    if (!event->isAutoRepeat())
        Q_EMIT keyReleased(VirtualKey::fromQtKey(event->key()), event->modifiers());
}

void MemoEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty() && !acceptInput(event->commitString())) {
        // Keep the composition away from the text, but let the input method
        // know the event was handled so that it ends the composition.
        QInputMethodEvent withoutCommit(QString(), {});
        QPlainTextEdit::inputMethodEvent(&withoutCommit);
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void MemoEdit::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText() && !acceptInput(source->text()))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}
