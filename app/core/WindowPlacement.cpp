/*
 * Carries the main window's geometry and state between runs through the settings file. read()
 * fills only the values it finds, so callers can tell a missing one from a zero, and
 * writeAtShutdown() stores the same keys along with the last day of use.
 */
#include "app/core/WindowPlacement.h"

#include "platform/ErrorBox.h"
#include "platform/IniFile.h"
#include "platform/SettingsKeys.h"

namespace Quillory {

WindowPlacement WindowPlacement::read()
{
    WindowPlacement placement;
    const IniFile ini(IniFile::settingsPath());
    if (!ini.sectionExists(SettingsKeys::Window))
        return placement;
    const auto value = [&ini](QByteArrayView key) -> std::optional<int> {
        // Checked first because the fallback of 0 would look like a stored edge or size of 0.
        if (!ini.valueExists(SettingsKeys::Window, key))
            return std::nullopt;
        return ini.readInteger(SettingsKeys::Window, key, 0);
    };
    placement.left = value(SettingsKeys::Left);
    placement.top = value(SettingsKeys::Top);
    placement.width = value(SettingsKeys::Width);
    placement.height = value(SettingsKeys::Height);
    // A missing key leaves the state empty, while an unknown number such as 7 becomes Normal.
    if (const std::optional<int> state = value(SettingsKeys::WindowState)) {
        switch (*state) {
        case 1:
            placement.state = State::Minimized;
            break;
        case 2:
            placement.state = State::Maximized;
            break;
        default:
            placement.state = State::Normal;
            break;
        }
    }
    return placement;
}

void WindowPlacement::writeAtShutdown(QDate today, const QRect &frame, State state)
{
    IniFile ini(IniFile::settingsPath());
    // Each write has its own guard, so an error in one does not skip the rest.
    ErrorBox::guard([&] { ini.writeDate(SettingsKeys::Application, SettingsKeys::Lastday, today); });
    if (state != State::Maximized) {
        ErrorBox::guard([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::Left, frame.x()); });
        ErrorBox::guard([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::Top, frame.y()); });
        ErrorBox::guard([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::Width, frame.width()); });
        ErrorBox::guard([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::Height, frame.height()); });
    }
    // The enumerators' values are the file format: read() matches these same numbers.
    ErrorBox::guard([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::WindowState, int(state)); });
}

} // namespace Quillory
