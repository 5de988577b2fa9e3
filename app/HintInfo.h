#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace Quillory {

// What the hint handler is told about the hint about to be shown.
struct HintInfo
{
    QWidget *HintControl = nullptr; // the control the hint is for
    QPoint CursorPos; // the pointer in that control's client coordinates
    QRect CursorRect; // where the pointer may move without a new hint
};

} // namespace Quillory
