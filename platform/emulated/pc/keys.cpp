// Key names and printable characters to set-1 scan codes and BIOS buffer
// entries, as an enhanced (101-key) keyboard and the INT 16h AH=00h service
// report them. Grey cursor keys are sent with the E0h prefix; AH=00h gives
// 00h as their character byte.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "platform/emulated/pc/keys.h"

namespace platform::emulated {
namespace {

struct NamedKey {
  std::string_view name;
  uint8_t scanCode;
  bool extended;
  uint16_t biosCode;
};

constexpr std::array kNamedKeys{
    NamedKey{"Esc", 0x01, false, 0x011B},
    NamedKey{"Enter", 0x1C, false, 0x1C0D},
    NamedKey{"Space", 0x39, false, 0x3920},
    NamedKey{"Tab", 0x0F, false, 0x0F09},
    NamedKey{"Backspace", 0x0E, false, 0x0E08},
    NamedKey{"Up", 0x48, true, 0x4800},
    NamedKey{"Down", 0x50, true, 0x5000},
    NamedKey{"Left", 0x4B, true, 0x4B00},
    NamedKey{"Right", 0x4D, true, 0x4D00},
    NamedKey{"PgUp", 0x49, true, 0x4900},
    NamedKey{"PgDn", 0x51, true, 0x5100},
    NamedKey{"Home", 0x47, true, 0x4700},
    NamedKey{"End", 0x4F, true, 0x4F00},
    NamedKey{"Ins", 0x52, true, 0x5200},
    NamedKey{"Del", 0x53, true, 0x5300},
    NamedKey{"F1", 0x3B, false, 0x3B00},
    NamedKey{"F2", 0x3C, false, 0x3C00},
    NamedKey{"F3", 0x3D, false, 0x3D00},
    NamedKey{"F4", 0x3E, false, 0x3E00},
    NamedKey{"F5", 0x3F, false, 0x3F00},
    NamedKey{"F6", 0x40, false, 0x4000},
    NamedKey{"F7", 0x41, false, 0x4100},
    NamedKey{"F8", 0x42, false, 0x4200},
    NamedKey{"F9", 0x43, false, 0x4300},
    NamedKey{"F10", 0x44, false, 0x4400},
    // F11 and F12 exist only for the enhanced services (AH=10h); AH=00h
    // and AH=01h skip their entries.
    NamedKey{"F11", 0x57, false, 0x8500},
    NamedKey{"F12", 0x58, false, 0x8600},
    // Modifiers alone put nothing into the buffer.
    NamedKey{"Shift", 0x2A, false, 0},
    NamedKey{"Ctrl", 0x1D, false, 0},
    NamedKey{"Alt", 0x38, false, 0},
};

// The main block of a US keyboard: each key's scan code with its unshifted
// and shifted character.
struct TypingKey {
  uint8_t scanCode;
  char plain;
  char shifted;
};

constexpr std::array kTypingKeys{
    TypingKey{0x02, '1', '!'},  TypingKey{0x03, '2', '@'}, TypingKey{0x04, '3', '#'},  TypingKey{0x05, '4', '$'},
    TypingKey{0x06, '5', '%'},  TypingKey{0x07, '6', '^'}, TypingKey{0x08, '7', '&'},  TypingKey{0x09, '8', '*'},
    TypingKey{0x0A, '9', '('},  TypingKey{0x0B, '0', ')'}, TypingKey{0x0C, '-', '_'},  TypingKey{0x0D, '=', '+'},
    TypingKey{0x10, 'q', 'Q'},  TypingKey{0x11, 'w', 'W'}, TypingKey{0x12, 'e', 'E'},  TypingKey{0x13, 'r', 'R'},
    TypingKey{0x14, 't', 'T'},  TypingKey{0x15, 'y', 'Y'}, TypingKey{0x16, 'u', 'U'},  TypingKey{0x17, 'i', 'I'},
    TypingKey{0x18, 'o', 'O'},  TypingKey{0x19, 'p', 'P'}, TypingKey{0x1A, '[', '{'},  TypingKey{0x1B, ']', '}'},
    TypingKey{0x1E, 'a', 'A'},  TypingKey{0x1F, 's', 'S'}, TypingKey{0x20, 'd', 'D'},  TypingKey{0x21, 'f', 'F'},
    TypingKey{0x22, 'g', 'G'},  TypingKey{0x23, 'h', 'H'}, TypingKey{0x24, 'j', 'J'},  TypingKey{0x25, 'k', 'K'},
    TypingKey{0x26, 'l', 'L'},  TypingKey{0x27, ';', ':'}, TypingKey{0x28, '\'', '"'}, TypingKey{0x29, '`', '~'},
    TypingKey{0x2B, '\\', '|'}, TypingKey{0x2C, 'z', 'Z'}, TypingKey{0x2D, 'x', 'X'},  TypingKey{0x2E, 'c', 'C'},
    TypingKey{0x2F, 'v', 'V'},  TypingKey{0x30, 'b', 'B'}, TypingKey{0x31, 'n', 'N'},  TypingKey{0x32, 'm', 'M'},
    TypingKey{0x33, ',', '<'},  TypingKey{0x34, '.', '>'}, TypingKey{0x35, '/', '?'},  TypingKey{0x39, ' ', ' '},
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::optional<KeyEvent> keyForCharacter(char c) {
  for (const TypingKey& key : kTypingKeys) {
    if (key.plain == c || key.shifted == c) {
      const auto character = static_cast<uint8_t>(c);
      return KeyEvent{key.scanCode, false, static_cast<uint16_t>(key.scanCode << 8 | character)};
    }
  }
  return std::nullopt;
}

std::optional<KeyEvent> keyFromName(std::string_view name) {
  if (name.size() == 1) return keyForCharacter(name[0]);
  for (const NamedKey& key : kNamedKeys) {
    if (equalsIgnoringCase(key.name, name)) return KeyEvent{key.scanCode, key.extended, key.biosCode};
  }
  return std::nullopt;
}

}  // namespace platform::emulated
