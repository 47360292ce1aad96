// What a file of a format with its own colours and glyphs asks of the VGA,
// and what a decoder found wrong with a file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host.h"

namespace ansi {

// A DAC colour: red, green and blue of 6 bits each (0-63).
struct Rgb6 {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb6&) const = default;
};
using TextPalette = std::array<Rgb6, 16>;  // text colours 0-15
using DacPalette = std::array<Rgb6, 64>;   // DAC entries 0-63

// A font a file brings: `count` glyphs (256 or 512) of `height` bytes
// (1-32 scan lines), one byte a line, the leftmost dot in bit 7.
struct ArtFont {
  std::vector<uint8_t> glyphs;
  uint8_t height = 16;
  uint16_t count = 256;
  bool operator==(const ArtFont&) const = default;
};

// The VGA set-up a file's format asks for.
struct ArtLook {
  std::optional<TextPalette> palette;  // colours 0-15 as the file gives them
  std::optional<DacPalette> dac;       // DAC 0-63 as they stand (ArtWorx)
  std::optional<ArtFont> font;
  bool brightBackgrounds = false;  // attribute bit 7 is a bright background (blink off)
  bool eightDot = false;           // 8 dots a column unless the file's SAUCE says 9
  bool operator==(const ArtLook&) const = default;
};

// Something a file got wrong: what it was, and up to two numbers (the
// kinds and their numbers are the host hint's).
struct ArtProblem {
  using Kind = platform::hint::FormatDamaged::Kind;
  Kind kind = Kind::Truncated;
  uint32_t a = 0;
  uint32_t b = 0;
  bool operator==(const ArtProblem&) const = default;
};

}  // namespace ansi
