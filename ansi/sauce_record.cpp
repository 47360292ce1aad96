/*
 * Reads the 128-byte SAUCE trailer into a SauceRecord and decodes its packed flags. A whole file
 * goes through sauceRecordOfFile, which cuts off the tail and hands it to parseSauceRecord. That
 * checks length and ID once, and the field readers rely on it, having no bounds checks of their
 * own.
 */
#include "ansi/sauce_record.h"

#include <algorithm>
#include <string_view>

namespace ansi {

namespace {

constexpr std::string_view kSauceId = "SAUCE";

// A field of the record as text: its bytes up to the end, less the blanks
// and NULs that pad it (or up to its first NUL, for TInfoS).
std::string textField(std::span<const uint8_t> record, std::size_t offset, std::size_t length) {
  std::string text(reinterpret_cast<const char*>(record.data() + offset), length);
  // The explicit length 2 keeps the NUL in the set; a plain literal would end before it.
  const std::size_t last = text.find_last_not_of(std::string_view(" \0", 2));
  // A field of padding alone becomes empty.
  text.resize(last == std::string::npos ? 0 : last + 1);
  return text;
}

uint16_t word(std::span<const uint8_t> record, std::size_t offset) {
  // Low byte first: 84h 00h reads as 132.
  return static_cast<uint16_t>(record[offset] | record[offset + 1] << 8);
}

uint32_t doubleWord(std::span<const uint8_t> record, std::size_t offset) {
  // Widened before the shift, so a high word of 8000h or more cannot overflow a signed int.
  return uint32_t{word(record, offset)} | uint32_t{word(record, offset + 2)} << 16;
}

}  // namespace

LetterSpacing SauceRecord::letterSpacing() const {
  if (!hasCharacterFlags()) return LetterSpacing::Unset;
  // Flags of 0Bh (01011b) give 01b here, 8-dot spacing, and 01b in the aspect bits, Legacy.
  switch ((tFlags >> 1) & 0x03) {
    case 0x01: return LetterSpacing::EightDot;
    case 0x02: return LetterSpacing::NineDot;
    default: return LetterSpacing::Unset;  // 11b is not defined
  }
}

SauceAspect SauceRecord::aspectRatio() const {
  if (!hasCharacterFlags()) return SauceAspect::Unset;
  switch ((tFlags >> 3) & 0x03) {
    case 0x01: return SauceAspect::Legacy;
    case 0x02: return SauceAspect::Square;
    default: return SauceAspect::Unset;
  }
}

bool carriesSauceId(std::span<const uint8_t> record) {
  // The size test comes first because std::equal would read past a shorter record.
  return record.size() >= kSauceId.size() && std::equal(kSauceId.begin(), kSauceId.end(), record.begin(),
                                                        [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

std::optional<SauceRecord> parseSauceRecord(std::span<const uint8_t> record) {
  if (record.size() != kSauceRecordBytes || !carriesSauceId(record)) return std::nullopt;
  SauceRecord sauce;
  sauce.version = std::string(reinterpret_cast<const char*>(record.data() + 5), 2);
  sauce.title = textField(record, 7, 35);
  sauce.author = textField(record, 42, 20);
  sauce.group = textField(record, 62, 20);
  sauce.date = textField(record, 82, 8);
  sauce.fileSize = doubleWord(record, 90);
  sauce.dataType = record[94];
  sauce.fileType = record[95];
  sauce.tInfo1 = word(record, 96);
  sauce.tInfo2 = word(record, 98);
  sauce.tInfo3 = word(record, 100);
  sauce.tInfo4 = word(record, 102);
  sauce.comments = record[104];
  sauce.tFlags = record[105];
  const auto infoS = record.subspan(106, 22);
  // Without a NUL this is the end, and all 22 bytes are kept.
  const auto nul = std::find(infoS.begin(), infoS.end(), uint8_t{0});
  sauce.tInfoS.assign(infoS.begin(), nul);
  return sauce;
}

std::optional<SauceRecord> sauceRecordOfFile(std::span<const uint8_t> file) {
  if (file.size() <= kSauceRecordBytes) return std::nullopt;
  return parseSauceRecord(file.last(kSauceRecordBytes));
}

}  // namespace ansi
