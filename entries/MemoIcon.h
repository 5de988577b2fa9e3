#pragma once

#include <QIcon>

namespace Quillory {

// The entry window's own 16 by 16 icon: a page of ruled paper.
namespace MemoIcon {

QIcon icon();

} // namespace MemoIcon

} // namespace Quillory
