/*
 * Keeps plane 2's bytes and two nine-dot forms of them in step, so that drawing needs no
 * conversion. Glyph loads write through store(), which updates all three arrays but leaves the
 * revision alone; the load takes a new one once its rows are in. Clearing zeroes the arrays
 * directly and does the same.
 */
#include "platform/emulated/vga/character_generator.h"

#include <algorithm>
#include <atomic>

#include "platform/emulated/vga/video_rom.h"

namespace platform::emulated {
namespace {

constexpr std::size_t kLineGraphicsFirst = 0xC0;
constexpr std::size_t kLineGraphicsLast = 0xDF;

// Revisions count across every generator, so that two generators' glyphs
// never share one.
uint64_t nextRevision() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace

CharacterGenerator::CharacterGenerator() : plane_(kPlaneBytes, 0) {
  for (auto& dots : dots_) dots.assign(kPlaneBytes, 0);
  revision_ = nextRevision();
}

void CharacterGenerator::clear() {
  std::fill(plane_.begin(), plane_.end(), uint8_t{0});
  for (auto& dots : dots_) std::fill(dots.begin(), dots.end(), uint16_t{0});
  revision_ = nextRevision();
}

void CharacterGenerator::store(uint32_t offset, uint8_t value) {
  offset %= kPlaneBytes;
  plane_[offset] = value;
  const auto shifted = static_cast<uint16_t>(value << 1);
  // Maps begin at multiples of 8 KiB, 256 slots of 32 bytes, so the remainder is the code in any
  // map: offset 3800h is slot 448, code C0h.
  const std::size_t code = offset / kSlotBytes % kGlyphs;
  const bool lineDrawing = code >= kLineGraphicsFirst && code <= kLineGraphicsLast;
  dots_[0][offset] = shifted;
  // FFh gives 1FEh, or 1FFh for a line-drawing code.
  dots_[1][offset] = static_cast<uint16_t>(shifted | (lineDrawing ? (value & 1) : 0));
}

void CharacterGenerator::loadGlyphs(unsigned map, unsigned first, unsigned count, unsigned bytesPerGlyph,
                                    std::span<const uint8_t> rows) {
  const uint32_t base = mapOffset(map % kMaps);
  const unsigned height = std::min<unsigned>(bytesPerGlyph, kSlotBytes);
  for (unsigned g = 0; g < count; ++g) {
    const auto slot = static_cast<uint32_t>(base + (first + g) % kGlyphs * kSlotBytes);
    for (unsigned row = 0; row < height; ++row) {
      // The source stride stays bytesPerGlyph even when rows past 32 are dropped.
      const std::size_t from = std::size_t{g} * bytesPerGlyph + row;
      if (from >= rows.size()) break;
      store(slot + row, rows[from]);
    }
  }
  revision_ = nextRevision();
}

const CharacterGenerator& mode3CharacterGenerator() {
  static const CharacterGenerator generator = [] {
    CharacterGenerator g;
    loadRomFont(g, 0, RomFont::Font8x16, true);
    return g;
  }();
  return generator;
}

}  // namespace platform::emulated
