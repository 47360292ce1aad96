#include "ansi/art_font.h"

namespace ansi {
namespace {

constexpr int kGlyphsAMap = 256;
constexpr int kMostGlyphs = 512;
constexpr int kTallestGlyph = 32;
constexpr uint8_t kMapA1B0 = 0x04;       // map A (attribute bit 3 set) = 1, map B = 0

}  // namespace

void loadArtFont(platform::Pc& pc, std::span<const uint8_t> glyphs, int height, int count) {
  if (height <= 0 || height > kTallestGlyph || count <= 0) return;
  count = count > kGlyphsAMap ? kMostGlyphs : kGlyphsAMap;
  if (glyphs.size() < static_cast<std::size_t>(count * height)) return;
  const auto bytes = static_cast<uint8_t>(height);
  const auto mapBytes = static_cast<std::size_t>(kGlyphsAMap * height);
  pc.biosLoadUserFont(platform::kBiosFontUser | platform::kBiosFontRecalculate, glyphs.first(mapBytes), kGlyphsAMap, 0,
                      0, bytes);
  if (count == kMostGlyphs) {
    pc.biosLoadUserFont(platform::kBiosFontUser, glyphs.subspan(mapBytes, mapBytes), kGlyphsAMap, 0, 1, bytes);
    pc.biosSetCharacterMapSelect(kMapA1B0);
  }
}

void showArtFont(platform::Pc& pc, const ArtFont& font) { loadArtFont(pc, font.glyphs, font.height, font.count); }

}  // namespace ansi
