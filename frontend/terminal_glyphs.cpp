#include "frontend/terminal_glyphs.h"

#include <algorithm>

#include "platform/emulated/vga/cp437.h"

namespace frontend {

std::optional<uint8_t> cp437ForUnicode(char32_t c) {
  // 00h and 20h share the space; typing one means 20h.
  const auto* begin = kCp437Unicode.begin() + 1;
  const auto* found = std::find(begin, kCp437Unicode.end(), c);
  if (found == kCp437Unicode.end()) return std::nullopt;
  return static_cast<uint8_t>(found - kCp437Unicode.begin());
}

}  // namespace frontend
