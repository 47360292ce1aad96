// The logo's editable source, an ANSI file, turned into a screen image.
//
// A small renderer of the ANSI subset the logo uses: printable characters
// drawn with the current attribute, CR and LF, ESC[...m with the colour
// codes of the text mode (applied as the viewer applies them), ESC[nC to
// move right, and Ctrl-Z ending the text (a SAUCE record may follow). Cells
// not drawn are white-on-black spaces (attribute 0Fh). Anything else, and
// any character that would fall outside the 80 x 25 screen, is an error
// with its byte offset, so a broken source fails the build instead of
// shipping a damaged logo.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/pc.h"

namespace logoshow {

using ScreenImage = std::array<uint8_t, platform::kScreenImageBytes>;

inline constexpr uint8_t kBlankAttribute = 0x0F;

std::optional<ScreenImage> renderLogoSource(std::span<const uint8_t> source, std::string& error);

}  // namespace logoshow
