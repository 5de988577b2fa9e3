#pragma once

#include "launch/core/QtJapanese.h"

#include <QApplication>

namespace Quillory {

// The application object: its title, the designed font every control takes
// unless it names its own, the standard error box, and what the desktop
// knows it by (its desktop entry and icon). It speaks Japanese throughout,
// Qt's own words included, whatever the environment's locale.
class Application final : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    static QString title() { return QStringLiteral("Quillory Version 1.11"); }

    // ＭＳ Ｐゴシック, 12 pixels high, or the Japanese gothic face the
    // system has in its place.
    static QFont designedFont();

private:
    QtJapanese m_qtJapanese;
};

} // namespace Quillory
