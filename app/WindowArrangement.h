#pragma once

class QMdiArea;

// Tiling and cascading the entry windows of the frame (WindowLayout says
// where each goes).
class WindowArrangement final
{
public:
    WindowArrangement() = delete;

    // Minimised windows are left where they are; a maximised one is
    // restored first. The active window gets the first tile, and stays in
    // front of the cascade.
    static void tile(QMdiArea *area);
    static void cascade(QMdiArea *area);
};
