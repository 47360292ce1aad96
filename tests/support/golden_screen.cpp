/*
 * Turns text memory into diffable text and compares it with a stored file. screenText builds the
 * text cell by cell through cp437ToUtf8; expectGoldenScreen takes the finished string and reads or
 * writes the files. Failures are added without ending the test.
 */
#include "tests/support/golden_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/emulated/vga/cp437.h"

namespace test_support {

namespace {

// Binary mode keeps line ends as stored, so the comparison is byte for byte. A file that cannot be
// opened reads as empty.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

std::string cp437ToUtf8(uint8_t code) {
  // 00h is a blank on the screen like 20h; the golden shows it as a picture
  // of its own.
  std::string out;
  platform::emulated::appendUtf8(out, code == 0x00 ? U'\u2400' : platform::emulated::kCp437Unicode[code]);
  return out;
}

// The memory must reach the last row asked for, as nothing is checked: row 25 starts at 24 * 160 =
// 3840 and ends at byte 3999.
std::string screenText(std::span<const uint8_t> memory, int firstRow, int rowCount) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int row = firstRow; row < firstRow + rowCount; ++row) {
    const std::size_t base = static_cast<std::size_t>(row - 1) * 160;
    for (std::size_t column = 0; column < 80; ++column) {
      const uint8_t character = memory[base + column * 2];
      const uint8_t attribute = memory[base + column * 2 + 1];
      text += cp437ToUtf8(character);
      text += kHex[attribute >> 4];
      text += kHex[attribute & 0x0F];
    }
    text += '\n';
  }
  return text;
}

void expectGoldenScreen(const std::string& actual, const std::filesystem::path& golden) {
  std::filesystem::path actualPath = golden;
  // Appends to the file name itself: name.txt becomes name.txt-ACTUAL.
  actualPath += "-ACTUAL";
  if (!std::filesystem::exists(golden)) {
    writeFile(golden, actual);
    ADD_FAILURE() << "golden screen " << golden << " was missing and has been written; "
                  << "look at it before committing it";
    return;
  }
  if (readFile(golden) == actual) {
    // Clears the leftover of an earlier mismatch; having none is no error.
    std::filesystem::remove(actualPath);
    return;
  }
  writeFile(actualPath, actual);
  ADD_FAILURE() << "screen differs from " << golden << "; actual written to " << actualPath << " (diff them)";
}

}  // namespace test_support
