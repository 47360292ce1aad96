#include "frontend/title.h"

#include "platform/emulated/cp437.h"

namespace frontend {

std::string utf8FromCp437(std::string_view cp437) {
  std::string text;
  for (const char c : cp437) {
    const auto code = static_cast<uint8_t>(c);
    if (code < 0x20) continue;
    platform::emulated::appendUtf8(text, platform::emulated::kCp437Unicode[code]);
  }
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string titleFor(const platform::HostShowing& showing, std::string_view programName) {
  using Screen = platform::HostShowing::Screen;
  std::string title;
  const std::string place = utf8FromCp437(showing.place);
  if (showing.screen != Screen::Other) title = place;
  if (showing.screen == Screen::ArtFile && showing.baud != 0) {
    title += " at " + std::to_string(showing.baud) + " baud";
  }
  if (showing.screen == Screen::ArtFile) {
    const std::string work = utf8FromCp437(showing.title);
    const std::string author = utf8FromCp437(showing.author);
    const std::string group = utf8FromCp437(showing.group);
    std::string about = work;
    if (!author.empty()) about += (about.empty() ? "by " : " by ") + author;
    if (!group.empty()) about += (about.empty() ? "(" : " (") + group + ")";
    if (!about.empty()) title += (title.empty() ? "" : " - ") + about;
  }
  if (!title.empty()) title += " - ";
  return title + std::string(programName);
}

}  // namespace frontend
