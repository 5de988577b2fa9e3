#pragma once

#include <QByteArrayView>

// Every section and key of Quillory.ini, in one place.
class SettingsKeys final
{
public:
    SettingsKeys() = delete;

    static constexpr QByteArrayView Application{"Application"};
    static constexpr QByteArrayView Lastday{"Lastday"};

    static constexpr QByteArrayView Window{"Window"};
    static constexpr QByteArrayView Left{"Left"};
    static constexpr QByteArrayView Top{"Top"};
    static constexpr QByteArrayView Width{"Width"};
    static constexpr QByteArrayView Height{"Height"};
    static constexpr QByteArrayView WindowState{"WindowState"};

    static constexpr QByteArrayView Memo{"Memo"};
    static constexpr QByteArrayView FontSize{"FontSize"};
    static constexpr QByteArrayView WordWrap{"WordWrap"};

    // Function-key templates: the key is the virtual-key code in decimal.
    static constexpr QByteArrayView Input{"Input"};
};
