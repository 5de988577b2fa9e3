#pragma once

#include <QtGlobal>

#include <optional>

namespace Quillory {

// The view settings that every entry window shares, in section "Memo" of
// the settings file. A value is there only when its section holds at least
// one key and the key is present; otherwise controls keep their designed
// state.
namespace ViewSettings {

// In points; a negative size is a character height in pixels at 96 dpi.
// A value that is no integer reads as 0.
std::optional<qint32> fontSize();
// Any number but 0 is on; a value that is no number is off.
std::optional<bool> wordWrap();

// AppError when the settings file cannot be written.
void setFontSize(qint32 size);
void setWordWrap(bool wrap);

} // namespace ViewSettings

} // namespace Quillory
