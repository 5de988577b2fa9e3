#pragma once

namespace Quillory {

// Key codes as the function-key templates name them in the settings file
// (F1 = 112 ... F12 = 123), from Qt's key codes.
namespace VirtualKey {

inline constexpr int F1 = 112;
inline constexpr int F12 = 123;

// Letters and digits as their ASCII upper case, F1 to F24 as 112 to 135;
// every other key 0, which no template uses.
int fromQtKey(int qtKey);

} // namespace VirtualKey

} // namespace Quillory
