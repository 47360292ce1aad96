/*
 * Maps character codes to the Unicode a terminal cell shows, and typed Unicode back to codes.
 * glyphsFor chooses the table from what the program reports and ends at code page 437 when nothing
 * better is found. The two fixed tables are built once, on first use; a code page's table is built
 * again on each call. OwnFontNotices remembers the places it has told of, so repeats stay silent.
 */
#include "frontend/terminal_glyphs.h"

#include <algorithm>

#include "platform/emulated/vga/code_pages.h"
#include "platform/emulated/vga/cp437.h"

namespace frontend {
namespace {

TerminalGlyphs makeCp437() {
  TerminalGlyphs glyphs{};
  for (std::size_t code = 0; code < glyphs.size(); ++code) glyphs[code] = terminalGlyph(static_cast<uint8_t>(code));
  return glyphs;
}

TerminalGlyphs makeLatin1() {
  TerminalGlyphs glyphs{};
  for (std::size_t code = 0; code < glyphs.size(); ++code) {
    // Latin-1 codes equal their Unicode values, so E9h is cast straight to U+00E9; A0h fails both
    // ranges and becomes a plain space.
    const bool shown = (code >= 0x20 && code <= 0x7E) || code >= 0xA1;
    glyphs[code] = shown ? static_cast<char32_t>(code) : U' ';
  }
  return glyphs;
}

}  // namespace

const TerminalGlyphs& cp437Glyphs() {
  static const TerminalGlyphs glyphs = makeCp437();
  return glyphs;
}

const TerminalGlyphs& latin1Glyphs() {
  static const TerminalGlyphs glyphs = makeLatin1();
  return glyphs;
}

std::optional<TerminalGlyphs> codePageGlyphs(std::string_view codePage) {
  if (codePage.empty()) return std::nullopt;
  const auto table = platform::emulated::codePageUnicode(codePage);
  if (!table) return std::nullopt;
  // The control-code positions as CP437 shows them; codes the page leaves
  // undefined show as blanks, and so does its no-break space.
  TerminalGlyphs glyphs = cp437Glyphs();
  for (std::size_t code = 0x20; code < glyphs.size(); ++code) {
    // Keeps the picture copied from code page 437, as starting at 20h does for 00h-1Fh.
    if (code == 0x7F) continue;
    const std::optional<char32_t> c = (*table)[code];
    glyphs[code] = c && *c != U'\u00A0' ? *c : U' ';
  }
  return glyphs;
}

TerminalGlyphs glyphsFor(const platform::HostShowing& showing) {
  using Glyphs = platform::HostShowing::Glyphs;
  switch (showing.glyphs) {
    case Glyphs::Cp437:
    case Glyphs::OwnFont: break;
    case Glyphs::Latin1: return latin1Glyphs();
    case Glyphs::CodePage:
      // An empty or unknown name yields nothing and falls through to code page 437.
      if (auto glyphs = codePageGlyphs(showing.codePage)) return *glyphs;
      break;
  }
  return cp437Glyphs();
}

std::optional<std::string> OwnFontNotices::noticeFor(const platform::HostShowing& showing) {
  if (showing.glyphs != platform::HostShowing::Glyphs::OwnFont) return std::nullopt;
  if (std::find(told_.begin(), told_.end(), showing.place) != told_.end()) return std::nullopt;
  told_.push_back(showing.place);
  // The file's DOS name is in code page 437; the notice is UTF-8.
  std::string text;
  // Where char is signed, byte 81h is -127; the cast makes the index 129.
  for (const char byte : showing.place) appendUtf8(text, kCp437Unicode[static_cast<uint8_t>(byte)]);
  return text + ": its own font is shown with the standard glyphs in the terminal";
}

std::optional<uint8_t> cp437ForUnicode(char32_t c) {
  // 00h and 20h share the space; typing one means 20h.
  const auto* begin = kCp437Unicode.begin() + 1;
  const auto* found = std::find(begin, kCp437Unicode.end(), c);
  if (found == kCp437Unicode.end()) return std::nullopt;
  // Measured from the table's true start, not the search's, so a match at 'A' gives 41h.
  return static_cast<uint8_t>(found - kCp437Unicode.begin());
}

}  // namespace frontend
