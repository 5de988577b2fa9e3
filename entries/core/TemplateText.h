#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>

namespace Quillory {

// Function-key templates: "$year", "$month" and "$day" are filled in with a
// date when a template is inserted.
namespace TemplateText {

// Each placeholder in turn, year first, every occurrence, letter case
// counting; numbers without leading zeros.
QByteArray fill(QByteArrayView text, QDate today);

} // namespace TemplateText

} // namespace Quillory
