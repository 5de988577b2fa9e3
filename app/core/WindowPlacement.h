#pragma once

#include <QDate>
#include <QRect>

#include <optional>

namespace Quillory {

// The main window's place as the settings file keeps it, in section
// "Window": the outer frame's left and top edges, width and height in
// screen pixels, and the state.
class WindowPlacement final
{
public:
    enum class State { Normal = 0, Minimized = 1, Maximized = 2 };

    // Each value only when the section holds keys and the key is present;
    // a value that is no integer reads as 0, a state outside 0 to 2 as the
    // normal state.
    std::optional<int> left;
    std::optional<int> top;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<State> state;

    static WindowPlacement read();

    // What shutdown writes, in this order: the last day of use, the
    // frame's edges and size unless the window is maximized (so that the
    // next start restores to the size it had before), and the state. Every
    // key is tried, each in the error net: the shutdown's ErrorBox::Collect
    // says in its one box what could not be written.
    static void writeAtShutdown(QDate today, const QRect &frame, State state);
};

} // namespace Quillory
