/*
 * Keeps a label with opening instructions in the middle of an MDI area while the area has no
 * windows. follow does the work from the current window list, without remembering a state: it
 * shows or hides the label and places it. It runs at construction, when the active window changes,
 * and after the viewport is resized or gains or loses a child.
 */
#include "app/StartHint.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace Quillory {

StartHint::StartHint(QMdiArea *area)
    : QLabel(area->viewport())
    , m_area(area)
{
    setObjectName(QStringLiteral("StartHintLabel"));
    setText(text());
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Light text on the frame's dark ground.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, area->palette().color(QPalette::BrightText));
    setPalette(pal);
    // The entry windows are children of the viewport, so their coming and going is seen there and
    // not on the area.
    area->viewport()->installEventFilter(this);
    connect(area, &QMdiArea::subWindowActivated, this, &StartHint::follow);
    follow();
}

QString StartHint::text()
{
    return QStringLiteral("日記を開くには\n"
                          "\n"
                          "・「今日の日記」ボタン (Alt+T) で今日の日記を開きます。\n"
                          "・「指定した日付の日記」で日付を選ぶと (Alt+D)、その日の日記を開きます。\n"
                          "・左の一覧で日付をクリックするか、選んで Enter キーを押します (Alt+L)。\n"
                          "\n"
                          "日記の中では F1〜F12 で定型文を入れ、Shift+F1〜F12 で選んだ文字列を定型文にします。\n"
                          "Ctrl+F で日記を検索します。詳しくはヘルプの「使い方」をご覧ください。");
}

bool StartHint::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        // The frame learns of a window coming or going after its viewport
        // does: look once it has.
        QMetaObject::invokeMethod(this, &StartHint::follow, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    // Events are only watched here, and pass on to the viewport.
    return QLabel::eventFilter(watched, event);
}

void StartHint::follow()
{
    const bool empty = m_area->subWindowList().isEmpty();
    setVisible(empty);
    // A hidden label needs no place; it is worked out anew when the last window goes.
    if (!empty)
        return;
    lower();
    // In a viewport 300 wide, a label that wants 500 gets 300 and stays within the frame.
    const QSize size = sizeHint().boundedTo(m_area->viewport()->size());
    QRect place(QPoint(), size);
    place.moveCenter(m_area->viewport()->rect().center());
    setGeometry(place);
}

} // namespace Quillory
