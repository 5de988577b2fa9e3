#include "launch/core/QtJapanese.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace Quillory {

QtJapanese::QtJapanese()
{
    // qtbase holds the texts of Core, Gui and Widgets; the qt_ja bundle
    // would also pull in the catalogs of modules the program does not use.
    m_installed = QCoreApplication::instance()
                  && m_translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                  && QCoreApplication::installTranslator(&m_translator);
}

QtJapanese::~QtJapanese()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::removeTranslator(&m_translator);
}

} // namespace Quillory
