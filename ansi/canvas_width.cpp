/*
 * Settles the width of a file's canvas: a width in the settings wins over the one declared, and
 * the result stays between 80 and 510 columns.
 */
#include "ansi/canvas_width.h"

#include <algorithm>

namespace ansi {

CanvasWidth canvasWidthFor(std::optional<uint16_t> declared, const Settings& settings) {
  CanvasWidth width;
  const std::optional<uint16_t> asked = settings.width ? settings.width : declared;
  if (!asked || *asked <= kCanvasColumns) return width;
  width.columns = std::min(*asked, kMaxCanvasColumns);
  // Asked for 600, the canvas gets 510 columns and 600 stays here.
  if (*asked > kMaxCanvasColumns) width.declaredBeyond = *asked;
  return width;
}

std::optional<uint16_t> declaredWidth(const std::optional<SauceRecord>& sauce) {
  if (!sauce || sauce->dataType != SauceRecord::kDataTypeCharacter) return std::nullopt;
  if (sauce->fileType != SauceRecord::kFileTypeAscii && sauce->fileType != SauceRecord::kFileTypeAnsi) {
    return std::nullopt;
  }
  return sauce->tInfo1;
}

}  // namespace ansi
