// The keys the programs act on, as they read them through INT 16h AH=00h:
// the character code (AL) of a plain key, and for an extended key (the
// cursor and page keys) a character code of 0 with the key's scan code in AH,
// which Console::readKey hands over as a second read.
#pragma once

#include <cstdint>

namespace platform {

// Character codes.
inline constexpr uint8_t kCharEnter = 0x0D;
inline constexpr uint8_t kCharEsc = 0x1B;
inline constexpr uint8_t kCharSpace = 0x20;

// Scan codes of the extended keys (keypad and grey keys alike).
inline constexpr uint8_t kScanHome = 0x47;
inline constexpr uint8_t kScanUp = 0x48;
inline constexpr uint8_t kScanPgUp = 0x49;
inline constexpr uint8_t kScanLeft = 0x4B;
inline constexpr uint8_t kScanRight = 0x4D;
inline constexpr uint8_t kScanEnd = 0x4F;
inline constexpr uint8_t kScanDown = 0x50;
inline constexpr uint8_t kScanPgDn = 0x51;

}  // namespace platform
