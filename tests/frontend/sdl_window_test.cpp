// The sdl front end's parts that need no window: the title for what is
// shown and the bounded look for a display server.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "frontend/sdl.h"
#include "frontend/sdl_display.h"
#include "frontend/title.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::HostShowing;
using Screen = HostShowing::Screen;

TEST(SdlWindowTitle, NamesWhatIsShownWithTheProgramLast) {
  struct Case {
    const char* name;
    HostShowing showing;
    std::string expected;
  };
  // An art file is named by what follows the last backslash, while the browser shows its whole
  // path. An empty field takes its separator along, so a group alone gives ART.ANS (G) without a
  // dash or "by".
  const Case cases[] = {
      {"full SAUCE",
       {Screen::ArtFile, "C:\\ART\\FILE.ANS", "Title", "Author", "Group"},
       "FILE.ANS - Title by Author (Group) - viewer"},
      {"title only", {Screen::ArtFile, "C:\\ART\\FILE.ANS", "Title", "", ""}, "FILE.ANS - Title - viewer"},
      {"author and group", {Screen::ArtFile, "D:\\X.ANS", "", "Someone", "Crew"}, "X.ANS by Someone (Crew) - viewer"},
      {"no SAUCE", {Screen::ArtFile, "C:\\NOTE.TXT", "", "", ""}, "NOTE.TXT - viewer"},
      {"name without a folder", {Screen::ArtFile, "ART.ANS", "", "", "G"}, "ART.ANS (G) - viewer"},
      {"browser", {Screen::Browser, "C:\\ART\\PACK", "", "", ""}, "C:\\ART\\PACK - viewer"},
      {"nothing said", {}, "viewer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frontend::titleFor(c.showing, "viewer"), c.expected);
  }
}

// A local socket at `path` that takes connections and, with `answer`,
// answers each one with a byte (an X server refusing the connection).
class FakeServer {
 public:
  FakeServer(const std::filesystem::path& path, bool answer) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves the last byte of the zeroed array alone, so the path stays terminated. A path longer
    // than sun_path would be cut, so the folder's path has to be short.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(listen(fd_, 4), 0);
    // Without a thread nothing calls accept, but the kernel still completes connections into the
    // listen backlog. A client then connects and waits for an answer that does not come.
    if (answer) {
      thread_ = std::thread([this] {
        for (int client; (client = accept(fd_, nullptr, nullptr)) >= 0; close(client)) {
          char setup[12];
          const char refused = 0;
          // Waits for the client's setup request before answering; a first byte of 0 is how the X
          // protocol reports a failed setup.
          if (read(client, setup, sizeof(setup)) > 0) (void)!write(client, &refused, 1);
        }
      });
    }
  }
  ~FakeServer() {
    shutdown(fd_, SHUT_RDWR);  // ends the accept
    // The thread uses fd_, so it has to be finished before the descriptor is closed. A silent
    // server has no thread to join.
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }

 private:
  int fd_ = -1;
  std::thread thread_;
};

TEST(SdlDisplay, AnXServerIsThereOnlyWhenItAnswersInTime) {
  const test_support::TempFolder folder;
  const std::string sockets = folder.path().string();
  const FakeServer answering(folder.path() / "X5", true);
  const FakeServer silent(folder.path() / "X6", false);
  const auto timeout = std::chrono::milliseconds(200);
  struct Case {
    const char* display;
    std::string expected;
  };
  // An empty string means that a server answered; the refusal from X5 counts as well. Display
  // number 5 leads to the socket X5, with or without the unix prefix and the screen number, and
  // there is no X7.
  const Case cases[] = {
      {":5", ""},
      {"unix:5.0", ""},
      {":6", "DISPLAY=:6: the X server does not answer"},
      {":7", "DISPLAY=:7: no X server"},
      {"nonsense", "DISPLAY=nonsense: not a display name"},
      {":x", "DISPLAY=:x: not a display name"},
      {":", "DISPLAY=:: not a display name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    EXPECT_EQ(frontend::probeXServer(c.display, timeout, sockets), c.expected);
  }
}

}  // namespace
