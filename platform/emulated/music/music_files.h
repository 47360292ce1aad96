// Where the music kit's AdPlug module is on the host (defaultHscModulePath
// in music_kit.h gives the module the programs play).
#pragma once

#include <filesystem>
#include <string>

namespace platform::emulated {

// libtma_adplug.so beside the running program (the build tree), else under
// the installed library folder of the program's prefix, else the configured
// one.
std::string engineLibraryPath();

// The programs' data folder (the fonts in FONTS\\, the music module):
// under the running program's prefix, else the configured one, else the
// build tree's; the first that holds the fonts.
std::filesystem::path programDataFolder();

}  // namespace platform::emulated
