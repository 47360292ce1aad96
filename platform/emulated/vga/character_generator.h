// The character generator: plane 2 of the VGA's display memory, where text
// modes keep their glyphs, and the dot rows the attribute controller makes
// of them.
//
// Plane 2 holds 8 character maps of 256 glyphs, each glyph in a 32-byte slot
// (one byte a dot row, the leftmost dot in bit 7; rows past the cell height
// are never shown unless the preset row scan reaches them). The maps are
// interleaved the way the VGA addresses them: maps 0-3 at 0, 16, 32 and 48
// KiB, maps 4-7 at 8, 24, 40 and 56 KiB. The sequencer's character map
// select register (03h) names map A (bits 5, 3-2) and map B (bits 4, 1-0);
// a cell whose attribute has bit 3 set draws from map A, the others from map
// B, so with two different maps 512 glyphs show at once (bit 3 still reaches
// the attribute controller as a colour bit, as on a VGA: a program that wants
// eight steady foreground colours sets the palette or colour plane enable).
//
// The glyph rows are kept ready as the attribute controller shifts them out,
// nine dots a row with the leftmost in bit 8: once with the ninth dot blank,
// once with the ninth dot repeating the eighth for codes C0h-DFh (mode
// control's line graphics bit). Every write bumps a revision, unique across
// all generators, so a reader that kept pictures knows when glyphs changed.
//
// Not emulated: the processor's access to plane 2 through the graphics
// controller and sequencer (the BIOS services write it directly), the
// font's use by graphics modes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::emulated {

class CharacterGenerator {
 public:
  static constexpr std::size_t kMaps = 8;
  static constexpr std::size_t kGlyphs = 256;
  static constexpr std::size_t kSlotBytes = 32;
  static constexpr std::size_t kPlaneBytes = 65536;

  // Plane 2 all zero.
  CharacterGenerator();

  // Where map `map` (0-7) begins in plane 2.
  static constexpr uint32_t mapOffset(unsigned map) { return (map & 3u) * 0x4000u + ((map >> 2) & 1u) * 0x2000u; }
  // Map A (attribute bit 3 set) and map B of a character map select value.
  static constexpr unsigned mapA(uint8_t mapSelect) { return ((mapSelect >> 3) & 4u) | ((mapSelect >> 2) & 3u); }
  static constexpr unsigned mapB(uint8_t mapSelect) { return ((mapSelect >> 2) & 4u) | (mapSelect & 3u); }

  // Plane 2 cleared.
  void clear();
  // `count` glyphs of `bytesPerGlyph` rows from `rows` into map `map` from
  // glyph `first` on (wrapping within the map), as the BIOS's font load
  // writes them: the slot rows past bytesPerGlyph keep what they held.
  void loadGlyphs(unsigned map, unsigned first, unsigned count, unsigned bytesPerGlyph, std::span<const uint8_t> rows);
  uint8_t read(std::size_t offset) const { return plane_[offset % kPlaneBytes]; }
  std::span<const uint8_t, kPlaneBytes> plane() const { return std::span<const uint8_t, kPlaneBytes>(plane_.data(), kPlaneBytes); }

  // The 32 dot rows of `code` in map `map`, nine dots each.
  const uint16_t* glyphDots(unsigned map, uint8_t code, bool lineGraphics) const {
    return mapDots(map, lineGraphics) + std::size_t{code} * kSlotBytes;
  }
  // The first of map `map`'s 256 glyphs of 32 dot rows.
  const uint16_t* mapDots(unsigned map, bool lineGraphics) const {
    return dots_[lineGraphics ? 1 : 0].data() + mapOffset(map);
  }
  uint64_t revision() const { return revision_; }

 private:
  void store(uint32_t offset, uint8_t value);

  std::vector<uint8_t> plane_;
  std::array<std::vector<uint16_t>, 2> dots_;  // by plane 2 offset: without and with line graphics
  uint64_t revision_ = 0;
};

// The generator as the BIOS leaves it after setting mode 3: the ROM's 8x16
// with its 9-dot alternates in map 0. Frames that name no generator of their
// own are drawn with it.
const CharacterGenerator& mode3CharacterGenerator();

}  // namespace platform::emulated
