/*
 * Sets code page 437 and the declared font name as defaults, then overrides them where the drawn
 * file's font calls for other glyphs.
 */
#include "viewer/shown_font.h"

#include "ansi/font_names.h"

namespace viewer {

void describeShownFont(const ansi::DrawnArt& drawn, platform::HostShowing& showing) {
  using Glyphs = platform::HostShowing::Glyphs;
  showing.glyphs = Glyphs::Cp437;
  showing.codePage.clear();
  showing.font = drawn.display.font;
  // This font outranks a declared name, so the name copied above is cleared again.
  if (drawn.look.font) {
    showing.glyphs = Glyphs::OwnFont;
    showing.font.clear();
    return;
  }
  const ansi::FontChoice* font = drawn.display.font.empty() ? nullptr : ansi::findFont(drawn.display.font);
  // An unknown name keeps the 437 default, yet stays in showing.font.
  if (font == nullptr || font->glyphs != ansi::FontGlyphs::FontFile) return;
  switch (font->characters) {
    case ansi::FontChoice::Characters::Cp437: return;
    case ansi::FontChoice::Characters::Latin1: showing.glyphs = Glyphs::Latin1; return;
    case ansi::FontChoice::Characters::CodePage:
      showing.glyphs = Glyphs::CodePage;
      showing.codePage = font->codePage;
      return;
  }
}

}  // namespace viewer
