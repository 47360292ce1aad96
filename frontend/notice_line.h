// The notices a front end shows where the user looks (the window's overlay
// line, the terminal's status line), beside standard error: which one shows
// when, and its text as glyphs of the VGA's font.
//
// Each notice shows for a few seconds, one after the other; while later
// ones wait, each gives way sooner, and a burst keeps only the latest few
// waiting (standard error has them all). The text is in code page 437, the
// font both front ends draw with: a character it lacks shows as "?", a
// control character not at all, so nothing in a name reaches a terminal as
// a command.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

// A notice's UTF-8 as CP437 codes, the controls dropped and what CP437
// lacks (or is no UTF-8) as "?".
std::string noticeGlyphs(std::string_view utf8);

// A line of at most `columns` glyphs: `glyphs` as it is when it fits, else
// its first columns - 1 and, in the last column, an ellipsis (which CP437
// lacks: each front end draws its own).
struct NoticeFit {
  std::string glyphs;
  bool cut = false;
};
NoticeFit fitNotice(std::string_view glyphs, int columns);

class NoticeLine {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a notice shows alone, and at least while others wait.
  static constexpr auto kShown = std::chrono::seconds(5);
  static constexpr auto kShownWhileOthersWait = std::chrono::seconds(2);
  static constexpr std::size_t kWaitingAtMost = 4;

  // Takes the notices of `all` (every notice so far, in order: the host
  // channel's hintsToShow) that it has not yet seen.
  void follow(const std::vector<std::string>& all);
  void add(std::string_view utf8);
  // The glyphs to show at `now` (empty: none); moves on to the next notice
  // once the current one's time is up.
  const std::string& at(Clock::time_point now);
  // When what `at` gives next changes, if it ever does without a new notice.
  std::optional<Clock::time_point> nextChange() const;

 private:
  std::size_t seen_ = 0;
  std::deque<std::string> waiting_;
  std::string current_;
  Clock::time_point since_;
};

}  // namespace frontend
