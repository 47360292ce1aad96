// How wide the canvas is for one art file: 80 columns, or what the file's
// SAUCE record declares for wide art (TInfo1 of 81 to 510 columns for an
// ANSi or ASCII file), or what the settings ask for every file.
//
// The widest canvas is 510 columns (a row pitch of 255 words fills the CRT
// controller's 8-bit offset register); a file that declares more is drawn in
// 510 and the rest of each row is cut.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ansi/canvas.h"
#include "ansi/sauce_record.h"
#include "ansi/settings.h"

namespace ansi {

struct CanvasWidth {
  uint16_t columns = 80;
  // The file declares more columns than the canvas holds: this many.
  std::optional<uint16_t> declaredBeyond;
};

// The canvas width for a file whose SAUCE TInfo1 is `declared` (nullopt
// without a SAUCE record of an ANSi or ASCII file), under `settings`.
CanvasWidth canvasWidthFor(std::optional<uint16_t> declared, const Settings& settings);

// The width a file's SAUCE record declares: TInfo1 of the character file
// types ANSi and ASCII; nullopt without a record or for another type.
std::optional<uint16_t> declaredWidth(const std::optional<SauceRecord>& sauce);

}  // namespace ansi
