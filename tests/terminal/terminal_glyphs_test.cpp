// Code page 437 in Unicode (the one table), and the terminal's use of it.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "frontend/terminal_glyphs.h"
#include "platform/emulated/vga/cp437.h"

namespace {

using platform::emulated::kCp437Unicode;

TEST(TerminalGlyphsTest, ThePicturesOfTheControlCodesAndTheBlocks) {
  struct Case {
    uint8_t code;
    char32_t expected;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x0E, U'\u266B'}, {0x18, U'\u2191'},
      {0x1B, U'\u2190'}, {0x41, U'A'},      {0x7F, U'\u2302'}, {0xB0, U'\u2591'}, {0xC4, U'\u2500'},
      {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(static_cast<uint32_t>(kCp437Unicode[c.code]), static_cast<uint32_t>(c.expected));
  }
  // 00h and FFh draw as plain spaces.
  EXPECT_EQ(frontend::terminalGlyph(0x00), U' ');
  EXPECT_EQ(frontend::terminalGlyph(0xFF), U' ');
}

// The C library's CP437 converter knows the printable half of the table
// (20h-7Eh and 80h-FFh); every entry of ours must agree with it.
TEST(TerminalGlyphsTest, ThePrintableCodesAgreeWithTheCLibrary) {
  iconv_t converter = iconv_open("UTF-32LE", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter";
  for (unsigned code = 0x20; code <= 0xFF; ++code) {
    if (code == 0x7F) continue;  // the house picture is not what iconv gives
    SCOPED_TRACE(code);
    char in = static_cast<char>(code);
    char out[4] = {};
    char* inPointer = &in;
    char* outPointer = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft), static_cast<std::size_t>(-1));
    const uint32_t expected = static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8 |
                              static_cast<uint8_t>(out[2]) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(out[3])) << 24;
    EXPECT_EQ(static_cast<uint32_t>(kCp437Unicode[code]), expected);
  }
  iconv_close(converter);
}

TEST(TerminalGlyphsTest, EveryCodeHasItsOwnCharacterAndComesBack) {
  for (unsigned code = 1; code <= 0xFF; ++code) {
    SCOPED_TRACE(code);
    const auto back = frontend::cp437ForUnicode(kCp437Unicode[code]);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, code == 0x00 ? 0x20 : code);
  }
}

TEST(TerminalGlyphsTest, Utf8Encoding) {
  struct Case {
    char32_t c;
    std::string expected;
  };
  const Case cases[] = {
      {U'A', "A"}, {U'\u00E9', "\xc3\xa9"}, {U'\u2588', "\xe2\x96\x88"}, {U'\U0001F600', "\xf0\x9f\x98\x80"}};
  for (const Case& c : cases) {
    std::string out;
    frontend::appendUtf8(out, c.c);
    EXPECT_EQ(out, c.expected);
  }
}

}  // namespace
