#pragma once

#include <QPalette>
#include <QWidget>

namespace Quillory {

// What the program says without asking (a notice above an entry's text, the
// bars over the entries, a passing word over the editor) looks alike
// everywhere: the colours of a tooltip, which the person's palette gives,
// light or dark.
namespace NoticeLook {

inline void apply(QWidget *widget)
{
    widget->setAutoFillBackground(true);
    widget->setBackgroundRole(QPalette::ToolTipBase);
    widget->setForegroundRole(QPalette::ToolTipText);
}

} // namespace NoticeLook

} // namespace Quillory
