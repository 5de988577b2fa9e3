#include "app/HintDispatcher.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

namespace Quillory {

namespace {

const char ShowHintProperty[] = "ShowHint";

// The control a widget belongs to: a scroll area's viewport is part of the
// scroll area, as a tree's client area is part of the tree.
QWidget *controlOf(QWidget *widget)
{
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget ? widget->parentWidget() : nullptr)) {
        if (area->viewport() == widget)
            return area;
    }
    return widget;
}

// A tool tip takes text that looks like markup for rich text: a first line
// holding "<b>" or "<img src=…>" must show as it was written, and load
// nothing.
QString asPlainText(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

} // namespace

HintDispatcher::HintDispatcher(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    QCoreApplication::instance()->installEventFilter(this);
}

HintDispatcher::~HintDispatcher()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void HintDispatcher::setShowHint(QWidget *control, bool on)
{
    control->setProperty(ShowHintProperty, on);
}

bool HintDispatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip && event->type() != QEvent::Leave)
        return QObject::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    QWidget *control = controlOf(widget);
    if (!control || !control->property(ShowHintProperty).toBool())
        return QObject::eventFilter(watched, event);

    if (event->type() == QEvent::Leave) {
        // The control itself hears Leave only when the pointer has left it
        // altogether; its viewport hears it on the way to the frame too.
        if (m_shownFor == control && watched == control) {
            QToolTip::hideText();
            m_shownFor = nullptr;
        }
        return QObject::eventFilter(watched, event);
    }

    // A hint is out (or has timed out) for this control: the pointer has
    // not left it since, so nothing new is asked for.
    if (m_shownFor == control)
        return true;

    const auto *help = static_cast<QHelpEvent *>(event);
    HintInfo info;
    info.HintControl = control;
    info.CursorPos = widget->mapTo(control, help->pos());
    if (auto *area = qobject_cast<QAbstractScrollArea *>(control))
        info.CursorPos = area->viewport()->mapFrom(control, info.CursorPos);
    info.CursorRect = control->rect();
    QString text = control->toolTip();
    bool canShow = true;
    m_handler(text, canShow, info);
    if (canShow && !text.isEmpty()) {
        QToolTip::showText(help->globalPos(), asPlainText(text), control, info.CursorRect);
        m_shownFor = control;
    } else {
        QToolTip::hideText();
    }
    return true;
}

} // namespace Quillory
