/*
 * Loads 256- or 512-glyph fonts into the adapter through the BIOS, and reads 256-glyph font files
 * from the FONTS directory beside the program. Bad sizes load nothing, and a failed read gives
 * nullopt.
 */
#include "ansi/art_font.h"

#include <string>

namespace ansi {
namespace {

constexpr int kGlyphsAMap = 256;
constexpr int kMostGlyphs = 512;
constexpr int kTallestGlyph = 32;
constexpr uint8_t kMapA1B0 = 0x04;       // map A (attribute bit 3 set) = 1, map B = 0
constexpr uint8_t kReadOnly = 0x00;      // AH=3Dh access mode

}  // namespace

void loadArtFont(platform::Pc& pc, std::span<const uint8_t> glyphs, int height, int count) {
  if (height <= 0 || height > kTallestGlyph || count <= 0) return;
  // Rounded up before the size check: 300 glyphs of height 16 count as 512 and need 8192 bytes,
  // else nothing is loaded.
  count = count > kGlyphsAMap ? kMostGlyphs : kGlyphsAMap;
  if (glyphs.size() < static_cast<std::size_t>(count * height)) return;
  const auto bytes = static_cast<uint8_t>(height);
  const auto mapBytes = static_cast<std::size_t>(kGlyphsAMap * height);
  pc.biosLoadUserFont(platform::kBiosFontUser | platform::kBiosFontRecalculate, glyphs.first(mapBytes), kGlyphsAMap, 0,
                      0, bytes);
  if (count == kMostGlyphs) {
    // The second 256 glyphs go to block 1; only the first load asks for the recalculation.
    pc.biosLoadUserFont(platform::kBiosFontUser, glyphs.subspan(mapBytes, mapBytes), kGlyphsAMap, 0, 1, bytes);
    pc.biosSetCharacterMapSelect(kMapA1B0);
  }
}

std::optional<std::vector<uint8_t>> readFontFile(platform::Pc& pc, std::string_view file, int height) {
  if (height <= 0 || height > kTallestGlyph) return std::nullopt;
  const std::string program = pc.dosProgramName();
  // The backslash is kept: C:\ART\VIEW.EXE gives C:\ART\FONTS\.
  const std::size_t slash = program.rfind('\\');
  if (slash == std::string::npos) return std::nullopt;
  const std::string path = program.substr(0, slash + 1) + "FONTS\\" + std::string(file);
  uint16_t handle = 0;
  if (pc.dosOpen(path, kReadOnly, handle) != platform::dos_error::kNone) return std::nullopt;
  std::vector<uint8_t> glyphs(static_cast<std::size_t>(kGlyphsAMap * height));
  uint16_t count = 0;
  const uint16_t error = pc.dosRead(handle, glyphs, count);
  pc.dosClose(handle);
  // Checked after the close, so no failure leaves the handle open. A short file is refused; of a
  // longer one only the first 256 glyphs are read.
  if (error != platform::dos_error::kNone || count != glyphs.size()) return std::nullopt;
  return glyphs;
}

void showArtFont(platform::Pc& pc, const ArtFont& font) { loadArtFont(pc, font.glyphs, font.height, font.count); }

}  // namespace ansi
