#pragma once

#include "app/core/WindowPlacement.h"

#include <QObject>
#include <QSize>

class QWidget;

namespace Quillory {

// Puts the main window where the settings file says and reads back where it
// is. The settings give the outer frame's size, which is known only once
// the window is on screen with its frame: the size is corrected then, once.
class MainWindowPlacement final : public QObject
{
    Q_OBJECT

public:
    explicit MainWindowPlacement(QWidget *window);

    // Each value that is there, in the order left, top, width, height,
    // state.
    void apply(const WindowPlacement &placement);

    static WindowPlacement::State state(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void correctOuterSize();

    QWidget *m_window;
    QSize m_outerSizeWanted{-1, -1};
    bool m_settled = false;
};

} // namespace Quillory
