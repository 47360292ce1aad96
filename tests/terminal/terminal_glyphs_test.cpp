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

// The characters a code shows as, by the font the program says it has
// loaded: code pages through their own table, the Amiga's fonts through
// Latin-1, code page 437 for the rest and for a font of the file's own.
TEST(TerminalGlyphsTest, TheCharactersOfTheLoadedFont) {
  using Glyphs = platform::HostShowing::Glyphs;
  struct Case {
    const char* name;
    Glyphs glyphs;
    const char* codePage;
    uint8_t code;
    char32_t expected;
  };
  const Case cases[] = {
      {"CP437 full block", Glyphs::Cp437, "", 0xDB, U'\u2588'},
      {"CP437 e acute", Glyphs::Cp437, "", 0x82, U'\u00E9'},
      {"CP850 o with stroke", Glyphs::CodePage, "850", 0x9B, U'\u00F8'},
      {"CP850 keeps the smiley", Glyphs::CodePage, "850", 0x01, U'\u263A'},
      {"CP850 keeps the house", Glyphs::CodePage, "850", 0x7F, U'\u2302'},
      {"CP850 letters", Glyphs::CodePage, "850", 0x41, U'A'},
      {"CP850 no-break space plain", Glyphs::CodePage, "850", 0xFF, U' '},
      {"CP866 Cyrillic A", Glyphs::CodePage, "866", 0x80, U'\u0410'},
      {"CP819 C1 control blank", Glyphs::CodePage, "819", 0x85, U' '},
      {"CP819 e acute", Glyphs::CodePage, "819", 0xE9, U'\u00E9'},
      {"unknown code page as CP437", Glyphs::CodePage, "NO SUCH PAGE", 0xDB, U'\u2588'},
      {"Amiga e acute", Glyphs::Latin1, "", 0xE9, U'\u00E9'},
      {"Amiga ASCII", Glyphs::Latin1, "", 0x7E, U'~'},
      {"Amiga control blank", Glyphs::Latin1, "", 0x01, U' '},
      {"Amiga DEL blank", Glyphs::Latin1, "", 0x7F, U' '},
      {"Amiga 80h-9Fh blank", Glyphs::Latin1, "", 0x9B, U' '},
      {"Amiga no-break space plain", Glyphs::Latin1, "", 0xA0, U' '},
      {"Amiga y diaeresis", Glyphs::Latin1, "", 0xFF, U'\u00FF'},
      {"own font in CP437", Glyphs::OwnFont, "", 0xDB, U'\u2588'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HostShowing showing;
    showing.glyphs = c.glyphs;
    showing.codePage = c.codePage;
    EXPECT_EQ(static_cast<uint32_t>(frontend::glyphsFor(showing)[c.code]), static_cast<uint32_t>(c.expected));
  }
}

// Every code page a font file is made for is known to the C library here,
// with a character at the letters.
TEST(TerminalGlyphsTest, EveryCodePageOfTheFontFilesHasItsTable) {
  for (const char* page : {"737", "775", "819", "850", "851", "852", "855", "856", "857", "858", "860", "861", "862",
                           "863", "865", "866", "869", "1125", "MIK"}) {
    SCOPED_TRACE(page);
    const auto glyphs = frontend::codePageGlyphs(page);
    ASSERT_TRUE(glyphs.has_value());
    EXPECT_EQ(static_cast<uint32_t>((*glyphs)['a']), static_cast<uint32_t>(U'a'));
  }
}

// A file that brings its own font is told of once, whatever the host hears
// of it again; another file has its own notice; other fonts have none.
TEST(TerminalGlyphsTest, AFileOfItsOwnFontIsToldOfOnce) {
  using Glyphs = platform::HostShowing::Glyphs;
  struct Step {
    const char* place;
    Glyphs glyphs;
    const char* notice;  // nullptr: none
  };
  const Step steps[] = {
      {"C:\\ART\\LOGO.XB", Glyphs::OwnFont,
       "C:\\ART\\LOGO.XB: its own font is shown with the standard glyphs in the terminal"},
      {"C:\\ART\\LOGO.XB", Glyphs::OwnFont, nullptr},
      {"C:\\ART", Glyphs::Cp437, nullptr},
      {"C:\\ART\\PLAIN.ANS", Glyphs::Cp437, nullptr},
      {"C:\\ART\\CYR.ANS", Glyphs::CodePage, nullptr},
      {"C:\\ART\\LOGO.XB", Glyphs::OwnFont, nullptr},
      {"C:\\ART\\\x82T\xC9.ADF", Glyphs::OwnFont,
       "C:\\ART\\\u00E9T\u2554.ADF: its own font is shown with the standard glyphs in the terminal"},
  };
  frontend::OwnFontNotices notices;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.place);
    platform::HostShowing showing;
    showing.screen = platform::HostShowing::Screen::ArtFile;
    showing.place = step.place;
    showing.glyphs = step.glyphs;
    const auto notice = notices.noticeFor(showing);
    if (step.notice == nullptr) {
      EXPECT_FALSE(notice.has_value());
    } else {
      ASSERT_TRUE(notice.has_value());
      EXPECT_EQ(*notice, step.notice);
    }
  }
}

}  // namespace
