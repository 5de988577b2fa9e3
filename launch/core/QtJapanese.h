#pragma once

#include <QTranslator>

namespace Quillory {

// Qt's own words in Japanese: the Cancel button of a question, the system
// menu of an entry window, an editor's context menu, the headings of the
// command-line help. They come from Qt's catalog, which Debian ships in
// qt6-translations-l10n under QLibraryInfo's translations path; the
// program's designed texts do not go through it.
//
// The catalog is installed in the running application object for as long
// as this object lives.
class QtJapanese final
{
public:
    QtJapanese();
    ~QtJapanese();
    QtJapanese(const QtJapanese &) = delete;
    QtJapanese &operator=(const QtJapanese &) = delete;

    // False when the catalog is not installed on this machine (or there is
    // no application object): Qt then speaks English.
    bool installed() const { return m_installed; }

private:
    QTranslator m_translator;
    bool m_installed = false;
};

} // namespace Quillory
