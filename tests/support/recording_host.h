// The host beside the PC, recording what the program tells it: the notices,
// the hints as the front end words them (frontend/host_channel.h), and
// every showing, in order; each also as a line of a transcript when given
// one (a RecordingPc's, so that they read in order with the machine calls).
// Header only; link frontend_host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frontend/host_channel.h"
#include "platform/host.h"

namespace test_support {

class RecordingHost final : public platform::Host {
 public:
  explicit RecordingHost(std::vector<std::string>* transcript = nullptr) : transcript_(transcript) {}

  void notice(std::string_view line) override {
    notices.emplace_back(line);
    note("notice " + std::string(line));
  }
  void hint(const platform::HostHint& cause) override {
    hints.push_back(frontend::hintText(cause));
    note("hint " + hints.back());
  }
  void showing(const platform::HostShowing& showing) override {
    showings.push_back(showing);
    note("showing " + showing.place);
  }

  // What the program said it shows last (nothing said: the default).
  platform::HostShowing shown() const { return showings.empty() ? platform::HostShowing{} : showings.back(); }

  std::vector<std::string> notices;
  std::vector<std::string> hints;
  std::vector<platform::HostShowing> showings;

 private:
  void note(std::string line) {
    if (transcript_ != nullptr) transcript_->push_back(std::move(line));
  }
  std::vector<std::string>* transcript_;
};

}  // namespace test_support
