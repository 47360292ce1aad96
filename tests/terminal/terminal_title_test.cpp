// The terminal's title for what the program shows.
#include <gtest/gtest.h>

#include <string>

#include "frontend/title.h"

namespace {

using platform::HostShowing;
using Screen = HostShowing::Screen;

TEST(TerminalTitleTest, NamesWhatIsShownAndOnlyWhatIsPresent) {
  struct Case {
    const char* name;
    HostShowing showing;
    std::string expected;
  };
  const Case cases[] = {
      {"art with a full record",
       {Screen::ArtFile, "BIRD.ANS", "Bird", "Ann", "Flock"},
       "BIRD.ANS - Bird by Ann (Flock) - viewer"},
      {"art with a title only", {Screen::ArtFile, "BIRD.ANS", "Bird", "", ""}, "BIRD.ANS - Bird - viewer"},
      {"art with an author and group",
       {Screen::ArtFile, "BIRD.ANS", "", "Ann", "Flock"},
       "BIRD.ANS by Ann (Flock) - viewer"},
      {"art without a record", {Screen::ArtFile, "BIRD.ANS", "", "", ""}, "BIRD.ANS - viewer"},
      {"the browser", {Screen::Browser, "C:\\ART", "", "", ""}, "C:\\ART - viewer"},
      {"anything else", {Screen::Other, "", "", "", ""}, "viewer"},
      // CP437 text as its glyphs; control bytes as their pictures, so no
      // escape, BEL or C1 byte can end the title or reach the terminal.
      {"CP437 and control bytes",
       {Screen::ArtFile, "\x82T\x1b.ANS",
        "a\x07"
        "b\x9b",
        "\x1b]0;x", ""},
       "\u00E9T\u2190.ANS - a\u2022b\u00A2 by \u2190]0;x - viewer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string title = frontend::titleFor(c.showing, "viewer");
    EXPECT_EQ(title, c.expected);
    for (const char byte : title) {
      const auto b = static_cast<unsigned char>(byte);
      EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "control byte " << int{b};
    }
  }
}

}  // namespace
