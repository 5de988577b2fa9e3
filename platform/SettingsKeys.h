#pragma once

#include <QByteArrayView>

namespace Quillory {

// Every section and key of Quillory.ini, in one place.
namespace SettingsKeys {

inline constexpr QByteArrayView Application{"Application"};
inline constexpr QByteArrayView Lastday{"Lastday"};

inline constexpr QByteArrayView Window{"Window"};
inline constexpr QByteArrayView Left{"Left"};
inline constexpr QByteArrayView Top{"Top"};
inline constexpr QByteArrayView Width{"Width"};
inline constexpr QByteArrayView Height{"Height"};
inline constexpr QByteArrayView WindowState{"WindowState"};

inline constexpr QByteArrayView Memo{"Memo"};
inline constexpr QByteArrayView FontSize{"FontSize"};
inline constexpr QByteArrayView WordWrap{"WordWrap"};

// Function-key templates: the key is the virtual-key code in decimal.
inline constexpr QByteArrayView Input{"Input"};

} // namespace SettingsKeys

} // namespace Quillory
