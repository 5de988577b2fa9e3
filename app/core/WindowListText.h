#pragma once

#include <QString>

namespace Quillory {

// The lines of the Window menu that name the open entry windows.
namespace WindowListText {

// The line for the window at number (from 1): the first nine carry their
// number as the access key ("&1 2000年11月20日"), later ones the number
// alone. An ampersand in the title shows as itself.
QString caption(int number, const QString &title);

} // namespace WindowListText

} // namespace Quillory
