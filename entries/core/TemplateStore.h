#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>

#include <optional>

namespace Quillory {

// The function-key templates, kept in the settings file: section "Input",
// the key's virtual-key code in decimal as the key name (F1 = 112).
namespace TemplateStore {

// F1 to F12; other keys have no template.
bool isTemplateKey(int virtualKey);

// Stores text (code page 932) as the key's template, replacing what
// was there. AppError when the settings file cannot be written.
void store(int virtualKey, QByteArrayView text);

// The key's template as stored, placeholders and all; nothing when the
// key holds none (an empty template is one).
std::optional<QByteArray> text(int virtualKey);

// Takes the key's template away: the key then inserts nothing and leaves
// a selection alone. AppError when the settings file cannot be written.
void clear(int virtualKey);

// The key's template with $year, $month and $day filled in from today;
// nothing when the key holds no template.
std::optional<QByteArray> filled(int virtualKey, QDate today);

} // namespace TemplateStore

} // namespace Quillory
