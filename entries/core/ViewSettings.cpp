/*
 * Reads and writes the shared view settings through an IniFile made anew in each call, so no value
 * is held here between calls. Readers return nothing for an absent value and leave the default to
 * the caller.
 */
#include "entries/core/ViewSettings.h"

#include "platform/IniFile.h"
#include "platform/SettingsKeys.h"

namespace Quillory {

std::optional<qint32> ViewSettings::fontSize()
{
    const IniFile ini(IniFile::settingsPath());
    if (!ini.sectionExists(SettingsKeys::Memo) || !ini.valueExists(SettingsKeys::Memo, SettingsKeys::FontSize))
        return std::nullopt;
    // A missing key has already returned above, so a 0 from here is a stored value or one that is
    // no integer.
    return ini.readInteger(SettingsKeys::Memo, SettingsKeys::FontSize, 0);
}

std::optional<bool> ViewSettings::wordWrap()
{
    const IniFile ini(IniFile::settingsPath());
    if (!ini.sectionExists(SettingsKeys::Memo) || !ini.valueExists(SettingsKeys::Memo, SettingsKeys::WordWrap))
        return std::nullopt;
    return ini.readBool(SettingsKeys::Memo, SettingsKeys::WordWrap, false);
}

void ViewSettings::setFontSize(qint32 size)
{
    IniFile(IniFile::settingsPath()).writeInteger(SettingsKeys::Memo, SettingsKeys::FontSize, size);
}

void ViewSettings::setWordWrap(bool wrap)
{
    IniFile(IniFile::settingsPath()).writeBool(SettingsKeys::Memo, SettingsKeys::WordWrap, wrap);
}

} // namespace Quillory
