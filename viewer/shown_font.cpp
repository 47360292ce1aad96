#include "viewer/shown_font.h"

#include <string>
#include <string_view>

#include "ansi/font_names.h"

namespace viewer {
namespace {

// The code page of a code-page font file: "850" for CP850-16.FNT, "MIK" for
// MIK-08.FNT.
std::string codePageOfFile(std::string_view file) {
  std::string_view stem = file.substr(0, file.find('-'));
  if (stem.size() > 2 && stem.starts_with("CP") && stem[2] >= '0' && stem[2] <= '9') stem.remove_prefix(2);
  return std::string(stem);
}

}  // namespace

void describeShownFont(const ansi::DrawnArt& drawn, platform::HostShowing& showing) {
  using Glyphs = platform::HostShowing::Glyphs;
  showing.glyphs = Glyphs::Cp437;
  showing.codePage.clear();
  showing.font = drawn.display.font;
  if (drawn.look.font) {
    showing.glyphs = Glyphs::OwnFont;
    showing.font.clear();
    return;
  }
  const ansi::FontChoice* font = drawn.display.font.empty() ? nullptr : ansi::findFont(drawn.display.font);
  if (font == nullptr || font->glyphs != ansi::FontGlyphs::FontFile) return;
  if (font->name.starts_with("Amiga")) {
    showing.glyphs = Glyphs::Latin1;
    return;
  }
  const std::string page = codePageOfFile(font->file);
  if (page.empty() || page == "437") return;
  showing.glyphs = Glyphs::CodePage;
  showing.codePage = page;
}

}  // namespace viewer
