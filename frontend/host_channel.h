// The front end's end of the program's host channel (platform/host.h): it
// keeps what the program says it shows (and how many times it has said so,
// for a title that follows it), keeps the notices for the end of the run,
// words each hint as it comes (hintText) for the run's own output, and
// keeps each hint as the user reads it for the front end to show (the
// window's notice line, the terminal's status line).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace frontend {

// A hint for the user in the front end's words, in code page 437 as the
// program's names are: the cause, and the option that would change it.
std::string hintText(const platform::HostHint& cause);
std::vector<std::string> hintTexts(const std::vector<platform::HostHint>& causes);

class HostChannel final : public platform::Host {
 public:
  void notice(std::string_view line) override { notices_.emplace_back(line); }
  void hint(const platform::HostHint& cause) override;
  void showing(const platform::HostShowing& showing) override {
    shown_ = showing;
    ++showingChanges_;
  }

  // A line of the host's own side (the music kit's), passed on as a hint is.
  void hostLine(std::string_view line);

  // Where each worded hint goes as it comes (nowhere until set).
  void setHintSink(std::function<void(std::string_view)> sink) { hintSink_ = std::move(sink); }

  // A hint as the user reads it (UTF-8, names as given), for the front end
  // to show where the user looks.
  void showHint(std::string_view text) { hintsToShow_.emplace_back(text); }

  // The notices and the worded hints, in order.
  const std::vector<std::string>& notices() const { return notices_; }
  const std::vector<std::string>& hints() const { return hints_; }
  const std::vector<std::string>& hintsToShow() const { return hintsToShow_; }
  // What the program said it shows last, and how many times it has said so.
  const platform::HostShowing& shown() const { return shown_; }
  uint64_t showingChanges() const { return showingChanges_; }

 private:
  std::vector<std::string> notices_;
  std::vector<std::string> hints_;
  std::vector<std::string> hintsToShow_;
  std::function<void(std::string_view)> hintSink_;
  platform::HostShowing shown_;
  uint64_t showingChanges_ = 0;
};

}  // namespace frontend
