#include "frontend/title.h"

#include "platform/emulated/vga/cp437.h"

namespace frontend {
namespace {

// The UTF-8 of a code page 437 text, each byte as the glyph the VGA draws
// for it (keepControls) or with the control codes 00h-1Fh dropped, without
// the blanks at either end.
std::string fromCp437(std::string_view cp437, bool keepControls) {
  std::string text;
  for (const char c : cp437) {
    const auto code = static_cast<uint8_t>(c);
    if (code < 0x20 && !keepControls) continue;
    platform::emulated::appendUtf8(text, platform::emulated::kCp437Unicode[code]);
  }
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string glyphs(std::string_view cp437) { return fromCp437(cp437, true); }

}  // namespace

std::string utf8FromCp437(std::string_view cp437) { return fromCp437(cp437, false); }

std::string titleFor(const platform::HostShowing& showing, std::string_view programName) {
  using Screen = platform::HostShowing::Screen;
  std::string title;
  if (showing.screen == Screen::Browser) title = glyphs(showing.place);
  if (showing.screen == Screen::ArtFile) {
    // The file by its own name; the folders it lies in are the browser's.
    const std::size_t folder = showing.place.find_last_of("\\:");
    title = glyphs(folder == std::string::npos ? showing.place : showing.place.substr(folder + 1));
    if (showing.baud != 0) title += " at " + std::to_string(showing.baud) + " baud";
    const std::string work = glyphs(showing.title);
    const std::string author = glyphs(showing.author);
    const std::string group = glyphs(showing.group);
    if (!work.empty()) title += " - " + work;
    if (!author.empty()) title += " by " + author;
    if (!group.empty()) title += " (" + group + ")";
  }
  if (!title.empty()) title += " - ";
  return title + glyphs(programName);
}

}  // namespace frontend
