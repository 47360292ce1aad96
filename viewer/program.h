// The entry of `viewer`: the music, the start-up, the browse-and-view loop
// and the shutdown with its closing banner.
#pragma once

#include "ansi/settings.h"
#include "platform/host.h"
#include "platform/pc.h"

namespace viewer {

// The closing banner, written on the cleared screen and to the host, with
// the version the build gives (the same as --version).
inline constexpr const char* kClosingBanner = "viewer " TMA_VERSION " - ANSI art viewer for VGA text mode";
// The music module, read from the current directory at start (the front end
// lets the copy installed with the program stand in for it).
inline constexpr const char* kMusicFile = "zelmuk.hsc";

// Runs the program on the PC; ends through pc.exitProgram (ProgramExit).
void runViewer(platform::Pc& pc, platform::Host& host, const ansi::Settings& settings = {});

}  // namespace viewer
