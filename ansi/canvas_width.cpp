#include "ansi/canvas_width.h"

#include <algorithm>
#include <array>

namespace ansi {

namespace {

// The SAUCE 00 record: 128 bytes at the very end of the file.
constexpr std::size_t kSauceRecordBytes = 128;
constexpr std::string_view kSauceId = "SAUCE";
constexpr std::size_t kDataTypeOffset = 94;
constexpr std::size_t kFileTypeOffset = 95;
constexpr std::size_t kTInfo1Offset = 96;  // 16 bits, little-endian
constexpr uint8_t kDataTypeCharacter = 1;
constexpr uint8_t kFileTypeAscii = 0;
constexpr uint8_t kFileTypeAnsi = 1;

}  // namespace

CanvasWidth canvasWidthFor(std::optional<uint16_t> declared, const Settings& settings) {
  CanvasWidth width;
  const std::optional<uint16_t> asked = settings.width ? settings.width : declared;
  if (!asked || *asked <= kCanvasColumns) return width;
  width.columns = std::min(*asked, kMaxCanvasColumns);
  if (*asked > kMaxCanvasColumns) width.declaredBeyond = *asked;
  return width;
}

std::optional<uint16_t> readSauceWidth(platform::DosServices& dos, std::string_view name) {
  // Drawing the file reports any error of its own; this look ahead leaves
  // none behind, and looks at nothing while one is pending.
  if (dos.pendingIoError != 0) return std::nullopt;
  std::array<uint8_t, kSauceRecordBytes> record{};
  bool read = false;
  {
    platform::DosServices::ByteFile file(dos);
    file.open(name, platform::kOpenRead);
    if (dos.pendingIoError == 0) {
      const int32_t size = file.fileSize();
      if (dos.pendingIoError == 0 && size >= static_cast<int32_t>(kSauceRecordBytes)) {
        file.seek(static_cast<uint32_t>(size - static_cast<int32_t>(kSauceRecordBytes)));
        read = file.read(record) == kSauceRecordBytes && dos.pendingIoError == 0;
      }
    }
    if (file.isOpen()) file.close();
  }
  dos.pendingIoError = 0;
  if (!read || !std::equal(kSauceId.begin(), kSauceId.end(), record.begin(),
                           [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; })) {
    return std::nullopt;
  }
  const uint8_t fileType = record[kFileTypeOffset];
  if (record[kDataTypeOffset] != kDataTypeCharacter ||
      (fileType != kFileTypeAscii && fileType != kFileTypeAnsi)) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(record[kTInfo1Offset] | record[kTInfo1Offset + 1] << 8);
}

std::string widthCutHint(std::string_view name, const CanvasWidth& width) {
  return std::string(name) + ": SAUCE declares " + std::to_string(width.declaredBeyond.value_or(0)) +
         " columns; the canvas holds " + std::to_string(width.columns) +
         ", the rest of each row is cut";
}

std::string rowsCutHint(std::string_view name, const TextCanvas& canvas) {
  return std::string(name) + ": " + std::to_string(canvas.rows()) + " rows of " +
         std::to_string(canvas.columns()) + " columns fill the text memory; the rest is cut";
}

}  // namespace ansi
