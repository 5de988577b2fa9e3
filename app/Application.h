#pragma once

#include <QApplication>

// The application object: its title, the designed font every control takes
// unless it names its own, and the standard error box.
class Application final : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    static QString title() { return QStringLiteral("Quillory Version 1.11"); }

    // ＭＳ Ｐゴシック, 12 pixels high, or the Japanese gothic face the
    // system has in its place.
    static QFont designedFont();
};
