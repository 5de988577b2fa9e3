#include "app/core/WindowPlacement.h"

#include "platform/AppError.h"
#include "platform/IniFile.h"
#include "platform/SettingsKeys.h"

#include <exception>
#include <functional>

namespace Quillory {

WindowPlacement WindowPlacement::read()
{
    WindowPlacement placement;
    const IniFile ini(IniFile::settingsPath());
    if (!ini.sectionExists(SettingsKeys::Window))
        return placement;
    const auto value = [&ini](QByteArrayView key) -> std::optional<int> {
        if (!ini.valueExists(SettingsKeys::Window, key))
            return std::nullopt;
        return ini.readInteger(SettingsKeys::Window, key, 0);
    };
    placement.left = value(SettingsKeys::Left);
    placement.top = value(SettingsKeys::Top);
    placement.width = value(SettingsKeys::Width);
    placement.height = value(SettingsKeys::Height);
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
    std::exception_ptr first;
    const auto write = [&first](const std::function<void()> &step) {
        try {
            step();
        } catch (const AppError &) {
            if (!first)
                first = std::current_exception();
        }
    };
    write([&] { ini.writeDate(SettingsKeys::Application, SettingsKeys::Lastday, today); });
    if (state != State::Maximized) {
        write([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::Left, frame.x()); });
        write([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::Top, frame.y()); });
        write([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::Width, frame.width()); });
        write([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::Height, frame.height()); });
    }
    write([&] { ini.writeInteger(SettingsKeys::Window, SettingsKeys::WindowState, int(state)); });
    if (first)
        std::rethrow_exception(first);
}

} // namespace Quillory
