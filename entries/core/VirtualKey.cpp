/*
 * Maps function keys by offset from F1, so Qt::Key_F5 gives 116, and passes letters and digits
 * through.
 */
#include "entries/core/VirtualKey.h"

#include <Qt>

namespace Quillory {

int VirtualKey::fromQtKey(int qtKey)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return F1 + (qtKey - Qt::Key_F1);
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    return 0;
}

} // namespace Quillory
