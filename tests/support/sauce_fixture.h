// Art files with a SAUCE record, built in the test. Header only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct SauceFields {
  uint8_t dataType = 1;  // character
  uint8_t fileType = 1;  // ANSi
  uint8_t tFlags = 0;
  std::string title = "Title";
  std::string author = "Author";
  std::string group = "Group";
  uint16_t tInfo1 = 80;
  std::string tInfoS;                 // the font name, NUL-padded
  bool ctrlZ = true;                  // the Ctrl-Z before the record (some files have none)
  std::vector<std::string> comments;  // a COMNT block of these lines (64 characters each)
  int commentsField = -1;             // the record's comment count; -1: comments.size()
};

// `body`, the Ctrl-Z that ends the drawing, the comment block, then the
// 128-byte record.
inline std::string withSauce(const std::string& body, const SauceFields& f = {}) {
  std::array<char, 128> record{};
  record.fill(' ');
  const auto put = [&record](std::size_t at, const std::string& text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) record[at + i] = i < text.size() ? text[i] : ' ';
  };
  put(0, "SAUCE00", 7);
  put(7, f.title, 35);
  put(42, f.author, 20);
  put(62, f.group, 20);
  put(82, "20260101", 8);
  const auto size = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) record[90 + i] = static_cast<char>(size >> (8 * i));
  record[94] = static_cast<char>(f.dataType);
  record[95] = static_cast<char>(f.fileType);
  record[96] = static_cast<char>(f.tInfo1 & 0xFF);
  record[97] = static_cast<char>(f.tInfo1 >> 8);
  for (int i = 98; i < 104; ++i) record[i] = 0;
  record[104] = static_cast<char>(f.commentsField >= 0 ? f.commentsField : static_cast<int>(f.comments.size()));
  record[105] = static_cast<char>(f.tFlags);
  for (std::size_t i = 106; i < 128; ++i) record[i] = i - 106 < f.tInfoS.size() ? f.tInfoS[i - 106] : '\0';
  std::string block;
  if (!f.comments.empty()) {
    block = "COMNT";
    for (const std::string& line : f.comments) block += (line + std::string(64, ' ')).substr(0, 64);
  }
  return body + (f.ctrlZ ? "\x1a" : "") + block + std::string(record.data(), record.size());
}

inline constexpr uint8_t kIceColours = 0x01;
inline constexpr uint8_t kEightDot = 0x02;  // letter spacing 01b
inline constexpr uint8_t kNineDot = 0x04;   // letter spacing 10b
inline constexpr uint8_t kLegacyAspect = 0x08;
inline constexpr uint8_t kSquareAspect = 0x10;

// `count` lines "row N" with CR LF line ends.
inline std::string numberedRows(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "row " + std::to_string(i) + "\r\n";
  return text;
}

}  // namespace test_support
