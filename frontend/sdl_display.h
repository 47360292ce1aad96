// Whether a display server is there to open a window on, found out within a
// bounded time before SDL is asked: SDL's X11 and Wayland back ends wait
// for as long as the server takes, and a server that accepts connections
// but never answers (a stopped Xvfb, an X forwarding whose far end is gone)
// would hold the program forever.
//
// X11: the DISPLAY's socket is connected and the first bytes of the
// connection set-up are sent; any answer (accepted, refused, asking for
// authentication) shows a live server. Wayland (WAYLAND_DISPLAY without
// DISPLAY): the compositor's socket accepts the connection.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace frontend {

// Empty when a display server answers within `timeout`; otherwise why no
// window can open, for a message ("DISPLAY=:99: no X server").
std::string displayProblem(std::chrono::milliseconds timeout = std::chrono::seconds(1));

// The X11 part for one DISPLAY value ("[host]:N[.S]"), local displays'
// sockets being in `socketFolder`.
std::string probeXServer(std::string_view display, std::chrono::milliseconds timeout,
                         std::string_view socketFolder = "/tmp/.X11-unix");

}  // namespace frontend
