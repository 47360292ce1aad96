// SDL key events as the PC keyboard and BIOS see them.
//
// Keys that type a character are taken from the SDL key code (the host
// layout's character) with the Shift and Caps Lock state, and sent with the
// scan code of the US key that types it; the other keys come from a table
// of SDL scan codes. Ctrl and Alt change the BIOS entry as the BIOS does
// (Ctrl+A is 1E01h, Alt+A 1E00h, Shift+Tab 0F00h, Shift+F1 5400h, ...).
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/emulated/pc/keyboard.h"

namespace frontend {

// The PC key for an SDL key press; nothing for keys the PC does not have.
std::optional<platform::emulated::KeyEvent> pcKeyForSdl(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers);

}  // namespace frontend
