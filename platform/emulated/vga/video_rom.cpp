/*
 * Picks a ROM font, spreads its tightly packed glyphs over fixed-size slots in a local buffer, and
 * hands the whole set to the character generator in one load.
 */
#include "platform/emulated/vga/video_rom.h"

#include <algorithm>
#include <array>

#include "platform/emulated/fonts/rom_fonts.h"

namespace platform::emulated {

std::span<const uint8_t> romFontRows(RomFont font) {
  switch (font) {
    case RomFont::Font8x8: return kRomFont8x8;
    case RomFont::Font8x14: return kRomFont8x14;
    case RomFont::Font8x16: return kRomFont8x16;
    case RomFont::Font8x19: return kRomFont8x19;
  }
  // Reached only by a value outside the enumerators.
  return kRomFont8x16;
}

unsigned romFontHeight(RomFont font) {
  // The height follows from the table's size: 4096 bytes for 256 glyphs give 16 rows.
  return static_cast<unsigned>(romFontRows(font).size() / CharacterGenerator::kGlyphs);
}

void loadRomFont(CharacterGenerator& generator, unsigned map, RomFont font, bool nineDotAlternates) {
  const unsigned height = romFontHeight(font);
  // Each glyph padded to its whole slot, so nothing of an earlier, taller
  // font shows under it.
  std::array<uint8_t, CharacterGenerator::kGlyphs * CharacterGenerator::kSlotBytes> slots{};
  const std::span<const uint8_t> rows = romFontRows(font);
  for (std::size_t code = 0; code < CharacterGenerator::kGlyphs; ++code) {
    // Source and target strides differ: in the 8x14 font, code 65 is read from byte 910 and goes
    // to byte 2080 with 32-byte slots.
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(code * height), height,
                slots.begin() + static_cast<std::ptrdiff_t>(code * CharacterGenerator::kSlotBytes));
  }
  if (nineDotAlternates && font == RomFont::Font8x16) {
    // This has to follow the copy above, which would otherwise overwrite the alternates with the
    // plain glyphs.
    for (const NineDotAlternate& alternate : romNineDotAlternates()) {
      std::copy(alternate.rows.begin(), alternate.rows.end(),
                slots.begin() + static_cast<std::ptrdiff_t>(alternate.code * CharacterGenerator::kSlotBytes));
    }
  }
  generator.loadGlyphs(map, 0, CharacterGenerator::kGlyphs, CharacterGenerator::kSlotBytes, slots);
}

}  // namespace platform::emulated
