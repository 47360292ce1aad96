// Another code page's characters in Unicode, through the C library's
// converter (iconv): the one table that the code-page font files are made
// from at build time and that the terminal front end shows them with.
// Header only, so that the build-time tools can use it too.
#pragma once

#include <iconv.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/emulated/vga/cp437.h"

namespace platform::emulated {

// The code page's 256 codes in Unicode ("850", "866", "MIK": a number is
// the converter's CPnnn). The control-code positions 00h-1Fh and 7Fh keep
// code page 437's pictures, as DOS code-page fonts do; the codes the page
// leaves undefined, and those it gives the C1 control codes, are none.
// Nothing when the C library does not know the code page.
inline std::optional<std::array<std::optional<char32_t>, 256>> codePageUnicode(std::string_view page) {
  const bool digits = !page.empty() && page.find_first_not_of("0123456789") == std::string_view::npos;
  const std::string name = (digits ? "CP" : "") + std::string(page);
  iconv_t converter = iconv_open("UTF-32LE", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::array<std::optional<char32_t>, 256> table;
  for (std::size_t code = 0; code < table.size(); ++code) {
    if (code < 0x20 || code == 0x7F) {
      table[code] = kCp437Unicode[code];
      continue;
    }
    char in = static_cast<char>(code);
    unsigned char out[16];
    char* inAt = &in;
    char* outAt = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) ||
        sizeof out - outLeft != 4) {
      continue;
    }
    const auto c = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24);
    if (c >= 0x80 && c <= 0x9F) continue;  // C1 control codes (819's 80h-9Fh) draw nothing
    table[code] = c;
  }
  iconv_close(converter);
  return table;
}

}  // namespace platform::emulated
