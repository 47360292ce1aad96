#include "tests/support/golden_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string_view>

namespace test_support {

namespace {

// Code page 437 in code order, each code as one Unicode character.
constexpr std::u32string_view kCp437 =
    U"\u2400☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

static_assert(kCp437.size() == 256);

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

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

std::string cp437ToUtf8(uint8_t code) { return utf8(kCp437[code]); }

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
  actualPath += "-ACTUAL";
  if (!std::filesystem::exists(golden)) {
    writeFile(golden, actual);
    ADD_FAILURE() << "golden screen " << golden << " was missing and has been written; "
                  << "look at it before committing it";
    return;
  }
  if (readFile(golden) == actual) {
    std::filesystem::remove(actualPath);
    return;
  }
  writeFile(actualPath, actual);
  ADD_FAILURE() << "screen differs from " << golden << "; actual written to " << actualPath
                << " (diff them)";
}

}  // namespace test_support
