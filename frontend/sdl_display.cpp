/*
 * Turns the environment's display settings into a socket address and tries that address on a
 * helper thread. displayProblem picks DISPLAY or WAYLAND_DISPLAY; probeXServer splits an X11 name
 * into host and number. Both hand withinTime a closure that connects and, for X11, exchanges the
 * first bytes. The result travels as a string throughout: empty means a server is there, anything
 * else is the message to show. Malformed names are answered before a thread is started.
 */
#include "frontend/sdl_display.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace frontend {
namespace {

using Clock = std::chrono::steady_clock;

// A socket closed with it.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// A connected stream socket to a local socket path (a leading '@' names
// Linux's abstract namespace), or -1.
int connectLocal(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that fills sun_path is refused too, so the copy below leaves at least one zero byte of
  // the cleared structure as terminator.
  if (path.size() >= sizeof(address.sun_path)) return -1;
  std::memcpy(address.sun_path, path.data(), path.size());
  socklen_t length = sizeof(address);
  if (path.starts_with('@')) {
    address.sun_path[0] = '\0';
    // An abstract name is as many bytes as the length says, zeros included, so the full structure
    // size would name another socket. "@/tmp/.X11-unix/X0" has 18 characters, and with the 2 bytes
    // of sun_family the length is 20.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int connectTcp(const std::string& host, int port) {
  addrinfo hints{};
  // The family stays unset, so both IPv4 and IPv6 addresses come back; fixing the type avoids one
  // entry per socket type for each address.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd >= 0 && ::connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
      ::close(fd);
      // Back to -1 so that the loop goes on to the next address; a connected descriptor ends it.
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

// Runs `probe` on a thread of its own and gives its answer, or `late` when
// it has none within `timeout`. A probe that is late is left blocked on its
// socket; it touches nothing but its own state and ends with the process.
std::string withinTime(std::chrono::milliseconds timeout, std::function<std::string()> probe, std::string late) {
  // Shared with the thread, because a late probe still sets its value after this function has
  // returned. A future from a promise does not block in its destructor, as one from std::async
  // would.
  auto answer = std::make_shared<std::promise<std::string>>();
  std::future<std::string> future = answer->get_future();
  std::thread([answer, probe = std::move(probe)] { answer->set_value(probe()); }).detach();
  if (future.wait_for(timeout) != std::future_status::ready) return late;
  return future.get();
}

// Sends the X11 connection set-up request with no authorisation and waits
// for the first byte of the answer.
std::string askXServer(int fd, const std::string& name) {
  // Byte order 'l', protocol 11.0, no authorisation name or data.
  constexpr std::array<unsigned char, 12> kSetup{'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // MSG_NOSIGNAL turns a connection closed by the server into an error here instead of a SIGPIPE
  // that would end the process.
  if (::send(fd, kSetup.data(), kSetup.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(kSetup.size())) {
    return name + ": the X server closed the connection";
  }
  unsigned char status = 0;
  ssize_t got = -1;
  do {
    got = ::recv(fd, &status, 1, 0);
  } while (got < 0 && errno == EINTR);
  if (got != 1) return name + ": the X server closed the connection";
  return {};
}

}  // namespace

std::string probeXServer(std::string_view display, std::chrono::milliseconds timeout, std::string_view socketFolder) {
  const std::string name = "DISPLAY=" + std::string(display);
  // The last colon separates the number, so colons inside the host stay there: "::1:0" gives host
  // "::1" and number "0".
  const std::size_t colon = display.rfind(':');
  if (colon == std::string_view::npos || colon + 1 >= display.size()) {
    return name + ": not a display name";
  }
  std::string host(display.substr(0, colon));
  if (host.ends_with(':')) return name + ": DECnet displays are not supported";
  std::string_view number = display.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  char* end = nullptr;
  const std::string numberText(number);
  const long screen = std::strtol(numberText.c_str(), &end, 10);
  // strtol gives 0 for an empty text, so ":.5" has to be caught by the empty check; *end catches
  // trailing characters as in ":1x".
  if (numberText.empty() || *end != '\0' || screen < 0 || screen > 60000) {
    return name + ": not a display name";
  }
  const bool local = host.empty() || host == "unix" || host.starts_with('/');
  std::string path;
  if (host.starts_with('/')) {
    path = host;  // launchd-style socket paths: "/path/to/socket:0"
  } else {
    path = std::string(socketFolder) + "/X" + numberText;
  }
  // The closure captures copies, since it may outlive this call and the views passed in. The
  // timeout covers name lookup and connecting as well as the answer.
  return withinTime(
      timeout,
      [=] {
        int fd = -1;
        if (local) {
          fd = connectLocal(path);
          if (fd < 0) fd = connectLocal("@" + path);
        } else {
          // X11 over TCP listens on 6000 plus the display number: "host:10" is port 6010.
          fd = connectTcp(host, 6000 + static_cast<int>(screen));
        }
        if (fd < 0) return name + ": no X server";
        const Socket socket(fd);
        return askXServer(socket.fd(), name);
      },
      name + ": the X server does not answer");
}

std::string displayProblem(std::chrono::milliseconds timeout) {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') return probeXServer(display, timeout);
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland == nullptr || *wayland == '\0') return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  std::string path = wayland;
  // A bare name is relative to the runtime folder: "wayland-0" with "/run/user/1000" becomes
  // "/run/user/1000/wayland-0".
  if (!path.starts_with('/')) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return "WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not";
    path = std::string(runtime) + "/" + path;
  }
  const std::string name = "WAYLAND_DISPLAY=" + std::string(wayland);
  return withinTime(
      timeout,
      [=] {
        const int fd = connectLocal(path);
        if (fd < 0) return name + ": no Wayland compositor";
        ::close(fd);
        // Written out as std::string because the lambda's two returns must deduce the same type.
        return std::string();
      },
      name + ": the compositor does not answer");
}

}  // namespace frontend
