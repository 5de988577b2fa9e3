#include "Application.h"

#include "AppError.h"
#include "ErrorBox.h"

#include <QMessageBox>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quillory"));
    setFont(designedFont());
    ErrorBox::setCaption(title());
    ErrorBox::setPresenter([](const QString &caption, const QString &text) {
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

bool Application::notify(QObject *receiver, QEvent *event)
{
    // Every event passes here: a plain try costs nothing until it throws.
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError &e) {
        ErrorBox::show(e.message());
    } catch (const std::exception &e) {
        ErrorBox::show(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
