// A whole file read through DOS, as a program reads one with open, read in
// chunks and close: for the machine's own readers (the music kit's module
// load), which go through the same drives, current directory and names as
// the program does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/emulated/dos/dos_filesystem.h"

namespace platform::emulated {

// The bytes of the file `name` (relative to the current DOS directory), or
// nothing when it cannot be opened, a read fails, or it holds more than
// `limit` bytes. Costs no machine time: the caller pays for the service.
std::optional<std::vector<uint8_t>> readWholeDosFile(DosFileSystem& dos, std::string_view name, std::size_t limit);

}  // namespace platform::emulated
