/*
 * Sets what the whole process shares: the application name, the default font, and the way ErrorBox
 * puts a message on the screen.
 */
#include "Application.h"

#include "ErrorBox.h"

#include <QMessageBox>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quillory"));
    setFont(designedFont());
    ErrorBox::setCaption(title());
    ErrorBox::setPresenter([](const QString &caption, const QString &text) {
        // activeWindow() is asked when an error is shown, not when the presenter is registered, so
        // the box belongs to the window in use at that moment.
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, activeWindow());
        box.exec();
    });
}

QFont Application::designedFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"),
                      QStringLiteral("TakaoPGothic")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}
