// Where the music kit's AdPlug module is on the host (defaultHscModulePath
// in music_kit.h gives the module the programs play).
#pragma once

#include <string>

namespace platform::emulated {

// libtma_adplug.so beside the running program (the build tree), else under
// the installed library folder of the program's prefix, else the configured
// one.
std::string engineLibraryPath();

}  // namespace platform::emulated
