// Which characters the viewer tells the host its font draws, for each kind
// of font a file's SAUCE names or its format brings.
#include <gtest/gtest.h>

#include <string>

#include "ansi/art_facts.h"
#include "platform/host.h"
#include "viewer/shown_font.h"

namespace {

using Glyphs = platform::HostShowing::Glyphs;

TEST(ShownFontTest, TheCharactersOfEachKindOfFont) {
  struct Case {
    const char* font;  // the display's font, as resolveDisplay names it
    bool ownFont;      // the format brings glyphs of its own
    Glyphs glyphs;
    const char* codePage;
  };
  const Case cases[] = {
      {"", false, Glyphs::Cp437, ""},
      {"IBM VGA50", false, Glyphs::Cp437, ""},
      {"IBM EGA43", false, Glyphs::Cp437, ""},
      {"IBM VGA25G", false, Glyphs::Cp437, ""},
      {"IBM VGA 850", false, Glyphs::CodePage, "850"},
      {"IBM VGA50 866", false, Glyphs::CodePage, "866"},
      {"IBM EGA43 MIK", false, Glyphs::CodePage, "MIK"},
      {"IBM VGA 720", false, Glyphs::Cp437, ""},  // no file draws it: the ROM font stands in
      {"Amiga Topaz 1", false, Glyphs::Latin1, ""},
      {"Amiga P0T-NOoDLE", false, Glyphs::Latin1, ""},
      {"", true, Glyphs::OwnFont, ""},
      {"IBM VGA 850", true, Glyphs::OwnFont, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + (c.ownFont ? " + own font" : ""));
    ansi::DrawnArt drawn;
    drawn.display.font = c.font;
    if (c.ownFont) drawn.look.font = ansi::ArtFont{std::vector<uint8_t>(256 * 16), 16, 256};
    platform::HostShowing showing;
    viewer::describeShownFont(drawn, showing);
    EXPECT_EQ(showing.glyphs, c.glyphs);
    EXPECT_EQ(showing.codePage, c.codePage);
  }
}

}  // namespace
