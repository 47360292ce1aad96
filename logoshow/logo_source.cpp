/*
 * Turns ANSI bytes into character and attribute pairs in one forward pass. Cursor, current
 * attribute and read index carry over from byte to byte, so what a byte does depends on those
 * before it. The first byte that does not fit ends the pass with a message and no image.
 */
#include "logoshow/logo_source.h"

#include <cstddef>

#include "platform/attribute.h"

namespace logoshow {

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kEndOfText = 0x1A;  // Ctrl-Z
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr std::size_t kMaxParameterDigits = 5;

}  // namespace

std::optional<ScreenImage> renderLogoSource(std::span<const uint8_t> source, std::string& error) {
  ScreenImage image{};
  for (std::size_t i = 0; i < image.size(); i += 2) {
    image[i] = ' ';
    image[i + 1] = kBlankAttribute;
  }
  platform::ColourAttribute attribute;
  // Text before the first colour sequence is drawn in 07h, while cells never drawn keep
  // kBlankAttribute.
  attribute.currentAttribute = 0x07;
  int column = 0;  // 0-based
  int row = 0;

  const auto fail = [&error](std::size_t at, const std::string& what) {
    error = "byte " + std::to_string(at) + ": " + what;
    return std::nullopt;
  };

  std::size_t i = 0;
  while (i < source.size()) {
    const uint8_t c = source[i];
    if (c == kEndOfText) break;
    if (c == kCarriageReturn) {
      column = 0;
      ++i;
    } else if (c == kLineFeed) {
      // The column stays as it is, so reaching the left edge takes a CR as well.
      ++row;
      ++i;
    } else if (c == kEscape) {
      const std::size_t start = i;
      if (i + 1 >= source.size() || source[i + 1] != '[') return fail(start, "ESC not followed by [");
      i += 2;
      std::array<int, 16> parameters{};
      std::size_t count = 0;
      std::size_t digits = 0;
      bool any = false;
      while (i < source.size() && (source[i] == ';' || (source[i] >= '0' && source[i] <= '9'))) {
        if (source[i] == ';') {
          // At most 15 semicolons pass, which keeps count a valid index for the digits that
          // follow.
          if (++count >= parameters.size()) return fail(start, "too many parameters");
          digits = 0;
        } else {
          if (++digits > kMaxParameterDigits) return fail(start, "parameter too long");
          parameters[count] = parameters[count] * 10 + (source[i] - '0');
          any = true;
        }
        ++i;
      }
      if (i >= source.size()) return fail(start, "unterminated escape sequence");
      const uint8_t final = source[i++];
      if (final == 'm') {
        // ESC[m has no digits and applies the single code 0; ESC[1;m applies 1, then 0 for the
        // empty last parameter.
        const std::size_t used = any ? count + 1 : 1;
        for (std::size_t p = 0; p < used; ++p) {
          attribute.applySgrCode(static_cast<int16_t>(parameters[p]));
        }
      } else if (final == 'C') {
        column += parameters[0] == 0 ? 1 : parameters[0];
      } else {
        return fail(start, std::string("unsupported escape sequence ending in '") + static_cast<char>(final) + "'");
      }
    } else if (c < 0x20) {
      return fail(i, "unexpected control character " + std::to_string(c));
    } else {
      // Checked only when drawing: a full row leaves column at 80, which is fine if a CR comes
      // next.
      if (column >= kColumns || row >= kRows) return fail(i, "character outside the 80x25 screen");
      // Row 1, column 2 is cell 82: character at byte 164, attribute at 165.
      const std::size_t offset = static_cast<std::size_t>(row * kColumns + column) * 2;
      image[offset] = c;
      image[offset + 1] = attribute.currentAttribute;
      ++column;
      ++i;
    }
  }
  return image;
}

}  // namespace logoshow
