#pragma once

class QMdiArea;

namespace Quillory {

// Tiling and cascading the entry windows of the frame (WindowLayout says
// where each goes).
namespace WindowArrangement {

// Minimised windows are left where they are; a maximised one is
// restored first. The active window gets the first tile, and stays in
// front of the cascade.
void tile(QMdiArea *area);
void cascade(QMdiArea *area);

} // namespace WindowArrangement

} // namespace Quillory
