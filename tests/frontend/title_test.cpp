// The window and terminal title for what the program shows.
#include "frontend/title.h"

#include <gtest/gtest.h>

namespace {

using platform::HostShowing;
using Screen = HostShowing::Screen;

HostShowing artFile(std::string title, std::string author, std::string group) {
  HostShowing showing;
  showing.screen = Screen::ArtFile;
  showing.place = "FILE.ANS";
  showing.title = std::move(title);
  showing.author = std::move(author);
  showing.group = std::move(group);
  return showing;
}

TEST(TitleTest, NamesWhatIsShownWithTheFieldsThatArePresent) {
  HostShowing browser;
  browser.screen = Screen::Browser;
  browser.place = "C:\\ART\\PACKS";
  HostShowing other;
  other.place = "ignored";
  struct Case {
    const char* name;
    HostShowing showing;
    std::string expected;
  };
  const Case cases[] = {
      {"all three", artFile("Title", "Author", "Group"), "FILE.ANS - Title by Author (Group) - viewer"},
      {"title only", artFile("Title", "", ""), "FILE.ANS - Title - viewer"},
      {"author only", artFile("", "Author", ""), "FILE.ANS by Author - viewer"},
      {"group only", artFile("", "", "Group"), "FILE.ANS (Group) - viewer"},
      {"title and group", artFile("Title", "", "Group"), "FILE.ANS - Title (Group) - viewer"},
      {"no SAUCE", artFile("", "", ""), "FILE.ANS - viewer"},
      {"fields of blanks", artFile("   ", " ", ""), "FILE.ANS - viewer"},
      {"browser", browser, "C:\\ART\\PACKS - viewer"},
      {"nothing said yet", other, "viewer"},
      // CP437 bytes become their Unicode forms: 82h e acute, B0h a shade,
      // 7Fh the house the VGA draws there.
      {"code page 437", artFile("Caf\x82 \xB0\x7F", "", ""), "FILE.ANS - Caf\u00E9 \u2591\u2302 - viewer"},
      // No control byte reaches the title: ESC, BEL, CR, LF and NUL would end
      // or break a terminal's title sequence; they show as the VGA's glyphs.
      {"control bytes",
       artFile("A\x1B]2;x\x07"
               "B\r\n",
               std::string("\0C", 2), "\x1B\\"),
       "FILE.ANS - A\u2190]2;x\u2022B\u266A\u25D9 by C (\u2190\\) - viewer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frontend::titleFor(c.showing, "viewer"), c.expected);
  }
}

}  // namespace
