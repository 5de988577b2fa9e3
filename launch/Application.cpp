#include "launch/Application.h"

#include "platform/ErrorBox.h"

#include <QDebug>
#include <QDirIterator>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>

namespace Quillory {

#ifndef QUILLORY_APP_ID
#error "QUILLORY_APP_ID must name the desktop entry"
#endif

namespace {

// The desktop's drawing at every size the build rendered.
QIcon programIcon()
{
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons"), {QStringLiteral(QUILLORY_APP_ID ".png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (sizes.hasNext())
        icon.addFile(sizes.next());
    return icon;
}

} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quillory"));
    // Wayland finds the icon and the name of a window's program through the
    // desktop entry of this name.
    setDesktopFileName(QStringLiteral(QUILLORY_APP_ID));
    setWindowIcon(programIcon());
    // The calendar, and whatever else asks Qt for the locale's names.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    if (!m_qtJapanese.installed()) {
        qWarning().noquote() << QStringLiteral(
            "Qt の日本語訳 (qt6-translations-l10n) が見つからないため、Qt が表示する文字の一部が英語になります");
    }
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
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

} // namespace Quillory
