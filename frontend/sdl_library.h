// SDL2, opened the first time a window or a sound needs it (see
// platform/emulated/loader/lazy_library.h): --help, --version, --export and the
// headless runner never map it or the libraries behind it. The SDL
// functions the front ends call are forwarders in sdl_library.cpp; a new
// call needs its line there (the link fails without it).
//
// Once it is open, sound drivers that write files are kept from the user's
// folders: SDL's "disk" audio driver writes to /dev/null.
#pragma once

#include <string>

namespace frontend {

// Opens SDL2; false with the loader's reason in `error` when it cannot.
bool loadSdl(std::string& error);

}  // namespace frontend
