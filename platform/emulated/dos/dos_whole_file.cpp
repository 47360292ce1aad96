/*
 * Reads a DOS file in 32 KB chunks until a short or empty read, closing the handle on each return
 * after a successful open.
 */
#include "platform/emulated/dos/dos_whole_file.h"

#include <array>

namespace platform::emulated {

std::optional<std::vector<uint8_t>> readWholeDosFile(DosFileSystem& dos, std::string_view name, std::size_t limit) {
  uint16_t handle = 0;
  if (dos.open(name, kOpenRead, handle) != dos_error::kNone) return std::nullopt;
  std::vector<uint8_t> data;
  std::array<uint8_t, 32768> chunk{};
  for (;;) {
    uint16_t count = 0;
    const uint16_t error = dos.read(handle, chunk, count);
    if (error != dos_error::kNone && error != dos_error::kShortRead) {
      dos.close(handle);
      return std::nullopt;
    }
    if (count == 0) break;
    // Checked before appending, so data never outgrows the limit; a file of exactly limit bytes
    // passes.
    if (data.size() + count > limit) {
      dos.close(handle);
      return std::nullopt;
    }
    data.insert(data.end(), chunk.begin(), chunk.begin() + count);
    if (count < chunk.size()) break;
  }
  dos.close(handle);
  return data;
}

}  // namespace platform::emulated
