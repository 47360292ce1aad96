/*
 * Turns one SDL key press into the scan code and BIOS entry a PC keyboard gives. Three sources are
 * tried in order: the table of named keys, the keypad table, and last the key code's character.
 * The first table entry that matches decides, and if its name is then not found the press gives
 * nothing. Named keys and the keypad's editing keys pass through withModifiers(); keypad digits
 * and typed characters get their entry in pcKeyForSdl() itself. Nothing is kept between calls: the
 * modifier state comes in with each press.
 */
#include "frontend/sdl_keys.h"
#include "platform/emulated/pc/keys.h"

#include <array>
#include <cctype>
#include <string_view>

namespace frontend {
namespace {

using platform::emulated::KeyEvent;
using platform::emulated::keyForCharacter;
using platform::emulated::keyFromName;

struct NamedSdlKey {
  SDL_Scancode scancode;
  std::string_view name;  // as keyFromName knows it
};

// Left and right keys share a name here, as do the two Enter keys; pcKeyForSdl() tells them apart
// afterwards by their SDL scan code.
constexpr std::array kNamedSdlKeys{
    NamedSdlKey{SDL_SCANCODE_ESCAPE, "Esc"},
    NamedSdlKey{SDL_SCANCODE_RETURN, "Enter"},
    NamedSdlKey{SDL_SCANCODE_KP_ENTER, "Enter"},
    NamedSdlKey{SDL_SCANCODE_TAB, "Tab"},
    NamedSdlKey{SDL_SCANCODE_BACKSPACE, "Backspace"},
    NamedSdlKey{SDL_SCANCODE_UP, "Up"},
    NamedSdlKey{SDL_SCANCODE_DOWN, "Down"},
    NamedSdlKey{SDL_SCANCODE_LEFT, "Left"},
    NamedSdlKey{SDL_SCANCODE_RIGHT, "Right"},
    NamedSdlKey{SDL_SCANCODE_PAGEUP, "PgUp"},
    NamedSdlKey{SDL_SCANCODE_PAGEDOWN, "PgDn"},
    NamedSdlKey{SDL_SCANCODE_HOME, "Home"},
    NamedSdlKey{SDL_SCANCODE_END, "End"},
    NamedSdlKey{SDL_SCANCODE_INSERT, "Ins"},
    NamedSdlKey{SDL_SCANCODE_DELETE, "Del"},
    NamedSdlKey{SDL_SCANCODE_F1, "F1"},
    NamedSdlKey{SDL_SCANCODE_F2, "F2"},
    NamedSdlKey{SDL_SCANCODE_F3, "F3"},
    NamedSdlKey{SDL_SCANCODE_F4, "F4"},
    NamedSdlKey{SDL_SCANCODE_F5, "F5"},
    NamedSdlKey{SDL_SCANCODE_F6, "F6"},
    NamedSdlKey{SDL_SCANCODE_F7, "F7"},
    NamedSdlKey{SDL_SCANCODE_F8, "F8"},
    NamedSdlKey{SDL_SCANCODE_F9, "F9"},
    NamedSdlKey{SDL_SCANCODE_F10, "F10"},
    NamedSdlKey{SDL_SCANCODE_F11, "F11"},
    NamedSdlKey{SDL_SCANCODE_F12, "F12"},
    NamedSdlKey{SDL_SCANCODE_LSHIFT, "Shift"},
    NamedSdlKey{SDL_SCANCODE_RSHIFT, "Shift"},
    NamedSdlKey{SDL_SCANCODE_LCTRL, "Ctrl"},
    NamedSdlKey{SDL_SCANCODE_RCTRL, "Ctrl"},
    NamedSdlKey{SDL_SCANCODE_LALT, "Alt"},
    NamedSdlKey{SDL_SCANCODE_RALT, "Alt"},
};

// The numeric keypad: its scan code, its digit with Num Lock on, and the
// editing key it is with Num Lock off (empty for none).
struct KeypadKey {
  SDL_Scancode scancode;
  uint8_t scanCode;
  // Also '.', '-', '+' and '*', not digits alone.
  char digit;
  // A key with none types its character whatever Num Lock and Shift say.
  std::string_view editingKey;
};

constexpr std::array kKeypadKeys{
    KeypadKey{SDL_SCANCODE_KP_7, 0x47, '7', "Home"},     KeypadKey{SDL_SCANCODE_KP_8, 0x48, '8', "Up"},
    KeypadKey{SDL_SCANCODE_KP_9, 0x49, '9', "PgUp"},     KeypadKey{SDL_SCANCODE_KP_4, 0x4B, '4', "Left"},
    KeypadKey{SDL_SCANCODE_KP_5, 0x4C, '5', ""},         KeypadKey{SDL_SCANCODE_KP_6, 0x4D, '6', "Right"},
    KeypadKey{SDL_SCANCODE_KP_1, 0x4F, '1', "End"},      KeypadKey{SDL_SCANCODE_KP_2, 0x50, '2', "Down"},
    KeypadKey{SDL_SCANCODE_KP_3, 0x51, '3', "PgDn"},     KeypadKey{SDL_SCANCODE_KP_0, 0x52, '0', "Ins"},
    KeypadKey{SDL_SCANCODE_KP_PERIOD, 0x53, '.', "Del"}, KeypadKey{SDL_SCANCODE_KP_MINUS, 0x4A, '-', ""},
    KeypadKey{SDL_SCANCODE_KP_PLUS, 0x4E, '+', ""},      KeypadKey{SDL_SCANCODE_KP_MULTIPLY, 0x37, '*', ""},
};

// The characters of the US layout's non-letter keys, plain and shifted.
constexpr std::string_view kPlainSymbols = "`1234567890-=[]\\;',./";
// Same length and order as kPlainSymbols, since a position found there is used as an index here:
// '2' stands at 2, and so does '@'.
constexpr std::string_view kShiftedSymbols = "~!@#$%^&*()_+{}|:\"<>?";

// Scan code in the high byte, character in the low one: 1Eh and 01h make 1E01h. Keys without a
// character pass 0.
uint16_t biosEntry(uint8_t scanCode, uint8_t character) { return static_cast<uint16_t>(scanCode << 8 | character); }

// The BIOS entries of named keys under Shift, Ctrl or Alt.
KeyEvent withModifiers(KeyEvent key, uint16_t modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const uint8_t scan = key.scanCode;
  // Alt is tested before Ctrl and Ctrl before Shift, so that one wins when several are held. For
  // F3 (scan code 3Dh, n = 2): Alt 6A00h, Ctrl 6000h, Shift 5600h. With none held the plain entry
  // stands.
  if (scan >= 0x3B && scan <= 0x44) {  // F1-F10
    const auto n = static_cast<uint8_t>(scan - 0x3B);
    if (alt)
      key.biosCode = biosEntry(static_cast<uint8_t>(0x68 + n), 0);
    else if (ctrl)
      key.biosCode = biosEntry(static_cast<uint8_t>(0x5E + n), 0);
    else if (shift)
      key.biosCode = biosEntry(static_cast<uint8_t>(0x54 + n), 0);
  } else if (scan == 0x57 || scan == 0x58) {  // F11, F12
    // These two lie apart from F1-F10 in both ranges. F12 (n = 1) gives 8C00h with Alt, 8A00h with
    // Ctrl and 8800h with Shift.
    const auto n = static_cast<uint8_t>(scan - 0x57);
    if (alt)
      key.biosCode = biosEntry(static_cast<uint8_t>(0x8B + n), 0);
    else if (ctrl)
      key.biosCode = biosEntry(static_cast<uint8_t>(0x89 + n), 0);
    else if (shift)
      key.biosCode = biosEntry(static_cast<uint8_t>(0x87 + n), 0);
  } else if (ctrl && key.biosCode != 0) {
    // Keys whose entry is 0 never get here and keep it. The keypad's editing keys match too, as
    // they carry the same scan codes.
    switch (scan) {
      case 0x4B: key.biosCode = 0x7300; break;  // Ctrl+Left
      case 0x4D: key.biosCode = 0x7400; break;  // Ctrl+Right
      case 0x4F: key.biosCode = 0x7500; break;  // Ctrl+End
      case 0x51: key.biosCode = 0x7600; break;  // Ctrl+PgDn
      case 0x47: key.biosCode = 0x7700; break;  // Ctrl+Home
      case 0x49: key.biosCode = 0x8400; break;  // Ctrl+PgUp
      case 0x1C: key.biosCode = 0x1C0A; break;  // Ctrl+Enter
      case 0x0E: key.biosCode = 0x0E7F; break;  // Ctrl+Backspace
      default: break;
    }
  } else if (shift && scan == 0x0F) {
    key.biosCode = 0x0F00;  // Shift+Tab
  }
  return key;
}

}  // namespace

std::optional<KeyEvent> pcKeyForSdl(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers) {
  for (const NamedSdlKey& named : kNamedSdlKeys) {
    if (named.scancode != scancode) continue;
    std::optional<KeyEvent> key = keyFromName(named.name);
    if (!key) return std::nullopt;
    // The right-hand Shift has a code of its own; the right Ctrl and Alt
    // and the keypad's Enter come with the E0h prefix.
    if (scancode == SDL_SCANCODE_RSHIFT) key->scanCode = 0x36;
    if (scancode == SDL_SCANCODE_RCTRL || scancode == SDL_SCANCODE_RALT || scancode == SDL_SCANCODE_KP_ENTER) {
      key->extended = true;
    }
    return withModifiers(*key, modifiers);
  }

  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  for (const KeypadKey& pad : kKeypadKeys) {
    if (pad.scancode != scancode) continue;
    // Num Lock picks digits; Shift turns it round for the digit keys.
    const bool digits = ((modifiers & KMOD_NUM) != 0) != shift || pad.editingKey.empty();
    // The keypad's scan code is kept, so its 7 gives 4737h. With Num Lock on, Shift leads past
    // this line to Home instead. Ctrl and Alt leave the digit's entry as it is.
    if (digits) return KeyEvent{pad.scanCode, false, biosEntry(pad.scanCode, static_cast<uint8_t>(pad.digit))};
    std::optional<KeyEvent> key = keyFromName(pad.editingKey);
    if (!key) return std::nullopt;
    key->extended = false;  // the keypad's own keys, not the grey ones
    return withModifiers(*key, modifiers);
  }

  // Keys without a character have SDL key codes above this range and end here, as do characters
  // outside printable ASCII.
  if (keycode < 0x20 || keycode > 0x7E) return std::nullopt;
  char c = static_cast<char>(keycode);
  // SDL names a letter key by its small letter even under Shift, so the case is worked out here.
  const bool letter = c >= 'a' && c <= 'z';
  if (letter) {
    const bool capsLock = (modifiers & KMOD_CAPS) != 0;
    // Shift or Caps Lock alone gives the capital; both together cancel out.
    if (shift != capsLock) c = static_cast<char>(c - 'a' + 'A');
  } else if (shift) {
    // Caps Lock has no say here. A character not in the list, such as the space, stays as it is.
    const std::size_t at = kPlainSymbols.find(c);
    if (at != std::string_view::npos) c = kShiftedSymbols[at];
  }
  std::optional<KeyEvent> key = keyForCharacter(c);
  if (!key) return std::nullopt;
  // Alt comes before Ctrl, so with both held only the Alt entry is made.
  if ((modifiers & KMOD_ALT) != 0) {
    // Alt with a letter gives the scan code alone; with the digit row, codes
    // 78h-83h.
    if (letter) {
      // `letter` was settled before the case changed, so this holds for capitals too.
      key->biosCode = biosEntry(key->scanCode, 0);
    } else if (key->scanCode >= 0x02 && key->scanCode <= 0x0D) {
      // From the 1 key (scan code 02h, giving 7800h) to the = key (0Dh, giving 8300h).
      key->biosCode = biosEntry(static_cast<uint8_t>(key->scanCode - 0x02 + 0x78), 0);
    }
  } else if ((modifiers & KMOD_CTRL) != 0 && letter) {
    // Taken from `keycode`, as `c` may be a capital by now: Ctrl+C is 3 with or without Shift.
    // Other characters keep their plain entry under Ctrl.
    key->biosCode = biosEntry(key->scanCode, static_cast<uint8_t>(keycode - 'a' + 1));
  }
  return key;
}

}  // namespace frontend
