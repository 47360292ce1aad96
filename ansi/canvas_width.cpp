/*
 * Settles how wide a file's canvas is, the settings' width winning over the declared one, and
 * words the message for rows that are cut.
 */
#include "ansi/canvas_width.h"

#include <algorithm>

namespace ansi {

CanvasWidth canvasWidthFor(std::optional<uint16_t> declared, const Settings& settings) {
  CanvasWidth width;
  const std::optional<uint16_t> asked = settings.width ? settings.width : declared;
  // No width, 0 or a narrow one keeps the default 80 columns.
  if (!asked || *asked <= kCanvasColumns) return width;
  width.columns = std::min(*asked, kMaxCanvasColumns);
  // With a limit of 510, a width of 600 gives 510 columns and keeps 600 here.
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

std::string widthCutHint(std::string_view name, const CanvasWidth& width) {
  return std::string(name) + ": SAUCE declares " + std::to_string(width.declaredBeyond.value_or(0)) +
         " columns; the canvas holds " + std::to_string(width.columns) + ", the rest of each row is cut";
}

}  // namespace ansi
