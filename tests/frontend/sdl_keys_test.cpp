/*
 * Checks pcKeyForSdl, which turns an SDL scancode, keycode and modifier state into the scan code,
 * the extended flag and the BIOS code of a PC key. The cases run from letters and digits through
 * the keypad and function keys to modifiers pressed alone, and a key without a PC counterpart
 * gives no result.
 */
#include "frontend/sdl_keys.h"

#include <gtest/gtest.h>

namespace frontend {
namespace {

TEST(SdlKeysTest, KeysAsThePcSeesThem) {
  struct Case {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    uint16_t modifiers;
    uint8_t scanCode;
    bool extended;
    uint16_t biosCode;
  };
  // A BIOS code holds a scan code in its high byte and the character in its low one: 0x1E61 is key
  // 0x1E with 'a'. Ctrl keeps the low five bits of a letter, so 's', 0x73, becomes 0x13. Where
  // there is no character the low byte is 0, and the high byte can differ from the key's own code,
  // as 0x78 for Alt with 1, whose key is 0x02. Caps Lock and Shift together cancel out, which
  // gives 'a' again.
  const Case cases[] = {
      {"letter", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 0x1E, false, 0x1E61},
      {"shifted letter", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, 0x1E, false, 0x1E41},
      {"caps lock letter", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, 0x1E, false, 0x1E41},
      {"caps lock and shift", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS | KMOD_RSHIFT, 0x1E, false, 0x1E61},
      {"ctrl letter", SDL_SCANCODE_S, SDLK_s, KMOD_LCTRL, 0x1F, false, 0x1F13},
      {"alt letter", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, 0x2D, false, 0x2D00},
      {"digit", SDL_SCANCODE_1, SDLK_1, KMOD_NONE, 0x02, false, 0x0231},
      {"shifted digit", SDL_SCANCODE_2, SDLK_2, KMOD_SHIFT, 0x03, false, 0x0340},
      {"alt digit", SDL_SCANCODE_1, SDLK_1, KMOD_ALT, 0x02, false, 0x7800},
      {"shifted symbol", SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_SHIFT, 0x35, false, 0x353F},
      {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, 0x39, false, 0x3920},
      {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, 0x01, false, 0x011B},
      {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 0x1C, false, 0x1C0D},
      {"keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, 0x1C, true, 0x1C0D},
      {"grey up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, 0x48, true, 0x4800},
      {"ctrl page up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_CTRL, 0x49, true, 0x8400},
      {"keypad up without num lock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, 0x48, false, 0x4800},
      {"keypad 8 with num lock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, 0x48, false, 0x4838},
      {"keypad 5 without num lock", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, 0x4C, false, 0x4C35},
      {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, 0x3B, false, 0x3B00},
      {"shift F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_SHIFT, 0x3B, false, 0x5400},
      {"alt F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_ALT, 0x44, false, 0x7100},
      {"shift tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_SHIFT, 0x0F, false, 0x0F00},
      {"left shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, 0x2A, false, 0},
      {"right shift alone", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, 0x36, false, 0},
      {"right ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, 0x1D, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto key = pcKeyForSdl(c.scancode, c.keycode, c.modifiers);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->scanCode, c.scanCode);
    // The flag is what tells the grey Up from keypad 8 without Num Lock: both have scan code 0x48
    // and BIOS code 0x4800.
    EXPECT_EQ(key->extended, c.extended);
    EXPECT_EQ(key->biosCode, c.biosCode);
  }
}

TEST(SdlKeysTest, KeysThePcDoesNotHave) {
  EXPECT_FALSE(pcKeyForSdl(SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, KMOD_NONE));
  EXPECT_FALSE(pcKeyForSdl(SDL_SCANCODE_UNKNOWN, 0xE4, KMOD_NONE));  // a non-ASCII character
}

}  // namespace
}  // namespace frontend
