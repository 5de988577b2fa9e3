/*
 * Compares the recorded last day with the given one, reading the settings file anew on each call;
 * with no record, no change is due.
 */
#include "app/core/DayChange.h"

#include "platform/IniFile.h"
#include "platform/SettingsKeys.h"

namespace Quillory {

bool DayChange::due(QDate today)
{
    const IniFile ini(IniFile::settingsPath());
    if (!ini.sectionExists(SettingsKeys::Application)
        || !ini.valueExists(SettingsKeys::Application, SettingsKeys::Lastday))
        return false;
    return ini.readDate(SettingsKeys::Application, SettingsKeys::Lastday, today) != today;
}

} // namespace Quillory
