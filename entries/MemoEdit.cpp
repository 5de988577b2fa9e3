#include "entries/MemoEdit.h"

#include "entries/NoticeLook.h"
#include "entries/core/VirtualKey.h"
#include "platform/Cp932.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

namespace Quillory {

namespace {

constexpr int PassingNoticeMs = 3000;

} // namespace

MemoEdit::MemoEdit(QWidget *parent)
    : QPlainTextEdit(parent)
    , PassingNotice(new QLabel(this))
    , m_noticeTimer(new QTimer(this))
{
    setTabChangesFocus(false);
    PassingNotice->setObjectName(QStringLiteral("PassingNotice"));
    PassingNotice->setTextFormat(Qt::PlainText);
    PassingNotice->setMargin(4);
    PassingNotice->setFrameShape(QFrame::Box);
    NoticeLook::apply(PassingNotice);
    PassingNotice->hide();
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(PassingNoticeMs);
    connect(m_noticeTimer, &QTimer::timeout, PassingNotice, &QWidget::hide);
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

void MemoEdit::reload(const QString &text)
{
    // Only the part that differs is replaced: the caret, the view and the
    // lines around stay with their own text, so that typing goes on where
    // it was when another program's lines come in above it.
    const QString old = this->text();
    const qsizetype shorter = qMin(old.size(), text.size());
    qsizetype head = 0;
    while (head < shorter && old.at(head) == text.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && old.at(old.size() - 1 - tail) == text.at(text.size() - 1 - tail))
        ++tail;
    // Never between the two halves of a surrogate pair.
    if (head > 0 && old.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && old.at(old.size() - tail).isLowSurrogate())
        --tail;
    if (head == old.size() && head == text.size())
        return;
    QTextCursor changed(document());
    changed.setPosition(int(head));
    changed.setPosition(int(old.size() - tail), QTextCursor::KeepAnchor);
    changed.beginEditBlock();
    if (changed.hasSelection())
        changed.removeSelectedText();
    changed.insertText(text.mid(head, text.size() - head - tail));
    changed.endEditBlock();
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
    // One step of the undo history that gives the replaced selection back.
    // Switching the history off for the insertion instead would make Qt
    // clear it, and with it every earlier step.
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    setTextCursor(cursor);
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
    m_composition.keyPressed(VirtualKey::fromQtKey(event->key()));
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
    if (event->isAutoRepeat())
        return;
    const int key = VirtualKey::fromQtKey(event->key());
    if (m_composition.keyReleased(key))
        Q_EMIT keyReleased(key, event->modifiers());
}

void MemoEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const ImeComposition::Commit commit =
        m_composition.event(event->preeditString(), event->commitString(), event->replacementLength());
    if (commit == ImeComposition::Commit::Drop
        || (!event->commitString().isEmpty() && !acceptInput(event->commitString()))) {
        applyWithoutCommit(event);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void MemoEdit::applyWithoutCommit(QInputMethodEvent *event)
{
    // The composition is shown as the input method asks, and the event is
    // accepted so that the input method ends what it was committing.
    QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&withoutCommit);
    event->accept();
}

void MemoEdit::focusOutEvent(QFocusEvent *event)
{
    m_composition.focusLost();
    QPlainTextEdit::focusOutEvent(event);
}

void MemoEdit::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText() && !acceptInput(source->text()))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void MemoEdit::tell(const QString &text)
{
    m_noticeTimer->stop();
    if (text.isEmpty()) {
        PassingNotice->hide();
        return;
    }
    PassingNotice->setText(text);
    PassingNotice->adjustSize();
    // Over the text, clear of the scroll bar, where the eyes are not
    // kept from the selection for long.
    const QRect area = viewport()->geometry();
    PassingNotice->move(area.right() - PassingNotice->width() - 8, area.top() + 8);
    PassingNotice->raise();
    PassingNotice->show();
    m_noticeTimer->start();
}

void MemoEdit::selectRange(int position, int length)
{
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace Quillory
