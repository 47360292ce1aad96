// libFuzzer target: arbitrary bytes as an archive, listed, laid out as
// folders, and the first members read, all under small bounds as the
// emulated DOS applies them when the user enters an archive and opens its
// files. The first input byte picks a point at which a stop is requested,
// so that the stop paths are driven too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/emulated/dos/archive_reader.h"

namespace archive = platform::emulated::archive;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::size_t kMembersRead = 8;
  if (size == 0) return 0;
  archive::Bounds bounds;
  bounds.memberBytes = uint64_t{1} << 20;
  bounds.decodedBytes = uint64_t{4} << 20;
  bounds.probeBytes = uint64_t{2} << 20;
  bounds.cachedBytes = uint64_t{1} << 20;
  bounds.headerBytes = uint64_t{1} << 20;
  bounds.members = 4096;
  bounds.nameBytes = 256 * 1024;
  // 0: never; otherwise after that many polls.
  const unsigned stopAfter = data[0];
  unsigned polls = 0;
  bounds.stop = [&] { return stopAfter != 0 && ++polls > stopAfter; };
  const auto source = archive::Source::fromBytes(std::span(data + 1, size - 1));
  const auto listing = archive::readListing(source, bounds);
  if (!listing) return 0;
  if (listing->members.size() > bounds.members) __builtin_trap();
  const archive::Folders folders = archive::buildFolders(listing->members);
  (void)folders;
  std::size_t read = 0;
  std::vector<uint8_t> bytes;
  for (const archive::Member& m : listing->members) {
    if (m.tail.size() > archive::kTailBytes) __builtin_trap();
    if (m.bytes && (m.bytes->size() != m.size || m.bytes->size() > bounds.memberBytes)) __builtin_trap();
    if (m.directory) continue;
    if (read++ == kMembersRead) break;
    const archive::MemberError e = archive::readMember(source, m, bytes, bounds);
    if (bytes.size() > bounds.memberBytes) __builtin_trap();
    // What the listing measured is what a read gives.
    if (e == archive::MemberError::None && m.measured && bytes.size() != m.size) __builtin_trap();
  }
  return 0;
}
