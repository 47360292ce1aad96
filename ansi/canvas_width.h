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
#include "ansi/settings.h"
#include "platform/dos.h"

namespace ansi {

struct CanvasWidth {
  uint16_t columns = 80;
  // The file declares more columns than the canvas holds: this many.
  std::optional<uint16_t> declaredBeyond;
};

// The canvas width for a file whose SAUCE TInfo1 is `declared` (nullopt
// without a SAUCE record of an ANSi or ASCII file), under `settings`.
CanvasWidth canvasWidthFor(std::optional<uint16_t> declared, const Settings& settings);

// The width field (TInfo1) of the SAUCE record that ends the named file,
// for character files of the ANSi and ASCII types; nullopt without one, or
// when the file cannot be read. Leaves `pendingIoError` as it found it.
//
// A stop-gap reading of the 128-byte record by its fixed offsets; it goes
// once the shared SAUCE record parse is in place (read TInfo1 from there).
std::optional<uint16_t> readSauceWidth(platform::DosServices& dos, std::string_view name);

// The line for standard error when the file's rows are cut at the canvas's
// width: "NAME: SAUCE declares N columns; the canvas holds 510, the rest of
// each row is cut".
std::string widthCutHint(std::string_view name, const CanvasWidth& width);
// The line for standard error when a wide file's rows run past the rows
// that fit in text memory at its row pitch: "NAME: N rows of W columns fill
// the text memory; the rest is cut".
std::string rowsCutHint(std::string_view name, const TextCanvas& canvas);

}  // namespace ansi
