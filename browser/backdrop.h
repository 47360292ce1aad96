// The browser's backdrop: the title picture as 4000 bytes of text memory
// (80x25 cells of character and attribute), made at build time from
// art/backdrop/backdrop.ans.
#pragma once

#include <array>
#include <cstdint>

namespace browser {

extern const std::array<uint8_t, 4000> backdropScreen;

}  // namespace browser
