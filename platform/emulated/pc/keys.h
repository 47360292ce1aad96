// Keys by name, for key scripts and front ends that type text.
#pragma once

#include <optional>
#include <string_view>

#include "platform/emulated/pc/keyboard.h"

namespace platform::emulated {

// The key a headless script token names ("Esc", "Enter", "Space", "Tab",
// "Backspace", "Up", "Down", "Left", "Right", "PgUp", "PgDn", "Home", "End",
// "Ins", "Del", "F1".."F12", "Shift", "Ctrl", "Alt", or one printable
// character). "Ctrl-Break" is not a KeyEvent: see EmulatedPc::pressCtrlBreak.
std::optional<KeyEvent> keyFromName(std::string_view name);
// The key that types a printable ASCII character (with Shift where needed).
std::optional<KeyEvent> keyForCharacter(char c);

}  // namespace platform::emulated
