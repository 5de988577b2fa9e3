#pragma once

#include <QtGlobal>

#include <optional>

// The view settings that every entry window shares, in section "Memo" of
// the settings file. A value is there only when its section holds at least
// one key and the key is present; otherwise controls keep their designed
// state.
class ViewSettings final
{
public:
    ViewSettings() = delete;

    // In points; a negative size is a character height in pixels at 96 dpi.
    // A value that is no integer reads as 0.
    static std::optional<qint32> fontSize();
    // Any number but 0 is on; a value that is no number is off.
    static std::optional<bool> wordWrap();

    // AppError when the settings file cannot be written.
    static void setFontSize(qint32 size);
    static void setWordWrap(bool wrap);
};
