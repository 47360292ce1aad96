/*
 * Feeds the current member's decoded bytes from libarchive to a Drain, block by block, and reports
 * what ended the reading.
 */
#include "platform/emulated/dos/archive_libarchive.h"

namespace platform::emulated::archive::detail {

DrainEnd drainMember(Reader& reader, Drain& drain, uint64_t limit, const Bounds& bounds) {
  std::vector<uint8_t> block(kReadBlock);
  for (;;) {
    if (bounds.stopped()) return DrainEnd::Stopped;
    // Strictly greater, so a member of exactly `limit` bytes gets one more read and returns End.
    if (drain.count > limit) return DrainEnd::Limit;
    const la_ssize_t n = archive_read_data(reader.get(), block.data(), block.size());
    if (n < 0) return DrainEnd::Damaged;
    if (n == 0) return DrainEnd::End;
    drain.take(block.data(), static_cast<std::size_t>(n));
  }
}

}  // namespace platform::emulated::archive::detail
