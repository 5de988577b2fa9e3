/*
 * Reads and writes the function-key templates through an IniFile made anew in each call, so no
 * template is held in memory between calls.
 */
#include "entries/core/TemplateStore.h"

#include "entries/core/TemplateText.h"
#include "entries/core/VirtualKey.h"
#include "platform/IniFile.h"
#include "platform/SettingsKeys.h"

namespace Quillory {

bool TemplateStore::isTemplateKey(int virtualKey)
{
    return virtualKey >= VirtualKey::F1 && virtualKey <= VirtualKey::F12;
}

void TemplateStore::store(int virtualKey, QByteArrayView text)
{
    IniFile ini(IniFile::settingsPath());
    ini.writeText(SettingsKeys::Input, QByteArray::number(virtualKey), text);
}

std::optional<QByteArray> TemplateStore::text(int virtualKey)
{
    const IniFile ini(IniFile::settingsPath());
    const QByteArray name = QByteArray::number(virtualKey);
    // Existence is asked first because the text alone could not tell an empty template from a
    // missing one.
    if (!ini.sectionExists(SettingsKeys::Input) || !ini.valueExists(SettingsKeys::Input, name))
        return std::nullopt;
    return ini.readText(SettingsKeys::Input, name);
}

void TemplateStore::clear(int virtualKey)
{
    IniFile ini(IniFile::settingsPath());
    ini.removeText(SettingsKeys::Input, QByteArray::number(virtualKey));
}

std::optional<QByteArray> TemplateStore::filled(int virtualKey, QDate today)
{
    // Only the returned bytes are filled in; the stored template keeps its placeholders for the
    // next use. On 5 March 2024, "$year/$month/$day" gives "2024/3/5".
    if (const std::optional<QByteArray> stored = text(virtualKey))
        return TemplateText::fill(*stored, today);
    return std::nullopt;
}

} // namespace Quillory
