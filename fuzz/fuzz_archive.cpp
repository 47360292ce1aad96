// libFuzzer target: arbitrary bytes as an archive, listed, laid out as
// folders, and the first members read under a small bound, as the emulated
// DOS does when the user enters an archive and opens its files.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/emulated/archive_reader.h"

namespace archive = platform::emulated::archive;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::size_t kMembersRead = 8;
  constexpr uint64_t kReadBound = uint64_t{1} << 20;
  const auto source = archive::Source::fromBytes(std::span(data, size));
  const auto members = archive::readListing(source);
  if (!members) return 0;
  const archive::Folders folders = archive::buildFolders(*members);
  (void)folders;
  std::size_t read = 0;
  std::vector<uint8_t> bytes;
  for (const archive::Member& m : *members) {
    if (m.directory) continue;
    if (read++ == kMembersRead) break;
    (void)archive::readMember(source, m.header, bytes, kReadBound);
    if (bytes.size() > kReadBound) __builtin_trap();
  }
  return 0;
}
