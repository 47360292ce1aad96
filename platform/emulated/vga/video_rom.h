// The fonts in the VGA's ROM, IBM's (platform/emulated/fonts/rom_fonts.h),
// as the video BIOS copies them into the character generator: the 8x8,
// 8x14 and 8x16 of the VGA, and the 8x19 of 480-line text. In 9-dot modes
// the BIOS lays the 9x16 alternates over the 8x16 (the 8x14 and 8x8 have
// none here).
#pragma once

#include <cstdint>
#include <span>

#include "platform/emulated/vga/character_generator.h"

namespace platform::emulated {

enum class RomFont : uint8_t { Font8x8, Font8x14, Font8x16, Font8x19 };

// The font's 256 glyphs, `romFontHeight` bytes each.
std::span<const uint8_t> romFontRows(RomFont font);
unsigned romFontHeight(RomFont font);

// The font into map `map`, with the 9-dot alternates when asked (8x16 only);
// rows of each slot below the font's height are cleared.
void loadRomFont(CharacterGenerator& generator, unsigned map, RomFont font, bool nineDotAlternates);

}  // namespace platform::emulated
