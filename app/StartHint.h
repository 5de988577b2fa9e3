#pragma once

#include <QLabel>

class QMdiArea;

namespace Quillory {

// A few lines in the middle of the empty frame that say how to open an
// entry; gone while any entry window is open. It lies under the entry
// windows, takes no focus and lets every click through.
class StartHint final : public QLabel
{
    Q_OBJECT

public:
    explicit StartHint(QMdiArea *area);

    // The lines shown.
    static QString text();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shown or hidden as the frame holds windows, and kept in its middle.
    void follow();

    QMdiArea *m_area;
};

} // namespace Quillory
