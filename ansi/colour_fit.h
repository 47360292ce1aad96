// Sixteen DAC colours for a file that asks for more exact colours than the
// text mode shows (TundraDraw, 24-bit ANSI).
//
// With at most 16 distinct colours (6 bits a component, as the DAC holds
// them) each is shown exactly. With more, a palette is chosen for the file
// by a median cut in the OKLab colour space (Björn Ottosson's, 2020), where
// distances follow what the eye sees: the box of colours with the widest
// weighted spread along one axis is split at its weighted median along it,
// until there are 16 boxes; each box's entry is its colours' mean weighted
// by how many cells use them; every colour then shows as its nearest entry
// by OKLab distance.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ansi/art_look.h"

namespace ansi {

// 24-bit colour as 0xRRGGBB.
using Rgb24 = uint32_t;
constexpr Rgb6 toRgb6(Rgb24 colour) {
  return {static_cast<uint8_t>((colour >> 18) & 0x3F), static_cast<uint8_t>((colour >> 10) & 0x3F),
          static_cast<uint8_t>((colour >> 2) & 0x3F)};
}

class ColourFit {
 public:
  // One use of `colour` (a cell's foreground or background).
  void count(Rgb6 colour, uint32_t uses = 1);
  // How many distinct colours were counted.
  std::size_t distinct() const { return counts_.size(); }
  // Chooses the palette; with `black` first, when black is counted or room
  // is left (cells never drawn show colour 0).
  void choose();
  const TextPalette& palette() const { return palette_; }
  // After choose(): the entries nearest light grey and black moved to 7 and
  // 0, where a file's cells drawn before any colour code look for them.
  void keepTextDefaults();
  // The entry that shows `colour` (after choose()).
  uint8_t index(Rgb6 colour) const;
  // Exact: every counted colour is an entry.
  bool exact() const { return exact_; }

 private:
  static uint32_t key(Rgb6 c) { return uint32_t{c.red} << 12 | uint32_t{c.green} << 6 | c.blue; }
  std::unordered_map<uint32_t, uint32_t> counts_;
  std::unordered_map<uint32_t, uint8_t> chosen_;
  TextPalette palette_{};
  std::size_t entries_ = 0;
  bool exact_ = true;
};

}  // namespace ansi
