// The logo screen: 25 rows of 80 cells, character then attribute, copied
// unchanged to text memory. Made at build time from art/logo/logo.ans.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc.h"

namespace logoshow {

extern const std::array<uint8_t, platform::kScreenImageBytes> logoScreen;

}  // namespace logoshow
