// A cell's glyph row as pixels, for every picture made from the scan-out:
// the composer's frames (32-bit RGB pixels) and the export's images (4-bit
// colour indices).
//
// The row's dots come as the scan-out gives them (ScanCell::glyph): nine, the
// leftmost in bit 8, the ninth already following the attribute controller's
// line-graphics rule (a copy of the eighth for C0h-DFh, else clear). A 9-dot
// cell shows all nine, an 8-dot cell the first eight. A set dot is the cell's
// foreground, a clear one its background; in the blink-off phase the
// foreground is the background (shownForeground).
//
// Pixels are kPixelBits wide, packed into words of type Word: the row is one
// number of kCellWidth pixels, the leftmost the most significant, laid out
// in kWords words from the most significant and ending at bit 0 of the last.
// With 32-bit pixels in 32-bit words that is one pixel a word, left to
// right; with 4-bit pixels in a 64-bit word, the low 36 (or 32) bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/emulated/vga/scan_out.h"

namespace platform::emulated {

// Four 32-bit words at a time (GCC's and Clang's vector extension: SSE2 on
// x86-64).
using Words4 = uint32_t __attribute__((vector_size(16)));

// The colour a cell's set dots show.
inline uint8_t shownForeground(const ScanCell& cell) { return cell.hidden ? cell.background : cell.foreground; }

// A cell's two colours, each in every pixel of a word.
template <typename Word>
struct CellColours {
  Word background;
  Word difference;  // foreground ^ background
};

template <typename Word, unsigned kPixelBits, int kCellWidth>
class GlyphPixels {
 public:
  static_assert(kCellWidth == 8 || kCellWidth == 9, "cells are 8 or 9 dots wide");
  static constexpr unsigned kWordBits = sizeof(Word) * 8;
  static_assert(kWordBits % kPixelBits == 0, "pixels do not straddle words");
  static constexpr std::size_t kWords = (kCellWidth * kPixelBits + kWordBits - 1) / kWordBits;
  static_assert(kWords == 1 || kCellWidth * kPixelBits % kWordBits == 0, "a row of several words fills them");

  using Colours = CellColours<Word>;
  static constexpr Colours colours(Word foreground, Word background) {
    return Colours{static_cast<Word>(background * kEveryPixel),
                   static_cast<Word>((foreground ^ background) * kEveryPixel)};
  }

  // The pixels of glyph row `dots` in the cell's colours: kWords words.
  static void draw(uint16_t dots, const Colours& colours, Word* out) {
    const std::array<Word, kWords>& mask = kMasks[index(dots)];
    std::size_t i = 0;
    if constexpr (std::is_same_v<Word, uint32_t> && kWords >= 4) {
      // Four pixels at a time, as a blend of the two colours by mask.
      const Words4 back = Words4{} + colours.background;
      const Words4 difference = Words4{} + colours.difference;
      for (; i + 4 <= kWords; i += 4) {
        Words4 set;
        std::memcpy(&set, mask.data() + i, sizeof set);
        const Words4 pixels = back ^ (difference & set);
        std::memcpy(out + i, &pixels, sizeof pixels);
      }
    }
    for (; i < kWords; ++i) out[i] = colours.background ^ (colours.difference & mask[i]);
  }

 private:
  static constexpr unsigned kPixelsPerWord = kWords == 1 ? kCellWidth : kWordBits / kPixelBits;
  // A one in the lowest bit of every pixel the row has in a word.
  static constexpr Word kEveryPixel = [] {
    Word ones = 0;
    for (unsigned p = 0; p < kPixelsPerWord; ++p) ones = static_cast<Word>(ones | Word{1} << (p * kPixelBits));
    return ones;
  }();
  static constexpr Word kPixelOnes = [] {
    if constexpr (kPixelBits == kWordBits) {
      return static_cast<Word>(~Word{0});
    } else {
      return static_cast<Word>((Word{1} << kPixelBits) - 1);
    }
  }();

  // The cell's dots, the leftmost in the highest of kCellWidth bits (the
  // scan-out's rows have nine bits, no more).
  static constexpr std::size_t index(uint16_t dots) { return kCellWidth == 9 ? dots : dots >> 1; }

  using Masks = std::array<std::array<Word, kWords>, std::size_t{1} << kCellWidth>;
  // Each row of dots as masks: all ones in the pixels of set dots.
  static constexpr Masks kMasks = [] {
    Masks m{};
    for (std::size_t dots = 0; dots < m.size(); ++dots) {
      for (unsigned dot = 0; dot < static_cast<unsigned>(kCellWidth); ++dot) {
        if ((dots >> (kCellWidth - 1 - dot) & 1) == 0) continue;
        const unsigned bit = (kCellWidth - 1 - dot) * kPixelBits;  // from bit 0 of the last word
        m[dots][kWords - 1 - bit / kWordBits] |= static_cast<Word>(kPixelOnes << (bit % kWordBits));
      }
    }
    return m;
  }();
};

}  // namespace platform::emulated
