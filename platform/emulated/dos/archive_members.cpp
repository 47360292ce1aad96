// Reading a member's bytes: from a fresh reader, or through a cursor that
// goes on from the member it read last.
#include <algorithm>
#include <memory>
#include <optional>

#include "platform/emulated/dos/archive_libarchive.h"
#include "platform/emulated/dos/archive_reader.h"

namespace platform::emulated::archive {

using namespace detail;

MemberError readMember(const Source& source, std::size_t header, std::vector<uint8_t>& data, uint64_t limit) {
  Bounds bounds;
  bounds.memberBytes = limit;
  return readMember(source, header, data, bounds);
}

namespace {

// Reads the member at `header` from `reader`, whose next header is `next`
// and which has decompressed `decoded` bytes so far; both move on with the
// reading.
MemberError readFrom(Reader& reader, std::size_t& next, uint64_t& decoded, std::size_t header,
                     std::vector<uint8_t>& data, const Bounds& bounds) {
  data.clear();
  if (!reader.isOpen()) return MemberError::Damaged;
  struct archive_entry* entry = nullptr;
  for (; next <= header; ++next) {
    if (bounds.stopped()) return MemberError::Stopped;
    const int result = reader.next(entry);
    if (result == ARCHIVE_EOF) return MemberError::NotFound;
    if (result != ARCHIVE_OK) return MemberError::Damaged;
    if (next == header || !reader.skipsByDecoding()) continue;
    // What lies in front is decoded here, counted and bounded, rather than
    // by libarchive's skip in one call.
    Drain drain;
    const DrainEnd end =
        drainMember(reader, drain, bounds.decodedBytes - std::min(decoded, bounds.decodedBytes), bounds);
    decoded += drain.count;
    if (end == DrainEnd::Stopped) return MemberError::Stopped;
    if (end == DrainEnd::Limit) return MemberError::TooLarge;
    if (end == DrainEnd::Damaged) return MemberError::Damaged;
  }
  if (archive_entry_is_data_encrypted(entry) != 0) return MemberError::Encrypted;
  const uint64_t limit = std::min(bounds.memberBytes, bounds.decodedBytes - std::min(decoded, bounds.decodedBytes));
  if (archive_entry_size_is_set(entry)) {
    const auto declared = archive_entry_size(entry);
    if (declared > 0 && static_cast<uint64_t>(declared) > limit) return MemberError::TooLarge;
    if (declared > 0) data.reserve(static_cast<std::size_t>(declared));
  }
  // The bytes are counted as they come: a header that understates the size
  // still stops at the limit (one byte past it tells that there was more).
  std::size_t filled = 0;
  for (;;) {
    if (bounds.stopped()) {
      data.clear();
      return MemberError::Stopped;
    }
    const std::size_t room =
        static_cast<std::size_t>(std::min<uint64_t>(kReadBlock, limit + 1 - std::min<uint64_t>(filled, limit + 1)));
    if (room == 0) {
      data.clear();
      return MemberError::TooLarge;
    }
    data.resize(filled + room);
    const la_ssize_t n = archive_read_data(reader.get(), data.data() + filled, room);
    if (n < 0) {
      data.clear();
      return archive_entry_is_encrypted(entry) != 0 ? MemberError::Encrypted : MemberError::Damaged;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (reader.skipsByDecoding()) decoded += filled;
  data.resize(filled);
  if (filled > limit) {
    data.clear();
    return MemberError::TooLarge;
  }
  data.shrink_to_fit();
  return MemberError::None;
}

}  // namespace

MemberError readMember(const Source& source, std::size_t header, std::vector<uint8_t>& data, const Bounds& bounds) {
  Reader reader(source, bounds);
  std::size_t next = 0;
  uint64_t decoded = 0;
  return readFrom(reader, next, decoded, header, data, bounds);
}

struct MemberCursor::Open {
  Open(const Source& source, const Bounds& bounds) : reader(source, bounds) {}
  Reader reader;
  std::size_t next = 0;
  uint64_t decoded = 0;
  std::optional<std::vector<uint8_t>> lastRead;  // the bytes of the member before `next`
};

MemberCursor::MemberCursor(Source source) : source_(std::move(source)) {}
MemberCursor::~MemberCursor() = default;

bool MemberCursor::reaches(std::size_t header, std::size_t& ahead) const {
  if (!open_) return false;
  if (open_->next == header + 1 && open_->lastRead) {
    ahead = 0;
    return true;
  }
  if (open_->next > header) return false;
  ahead = header - open_->next;
  return true;
}

MemberError MemberCursor::read(const Member& member, std::vector<uint8_t>& data, const Bounds& bounds) {
  // A file is often opened twice in a row (its facts, then its bytes).
  if (open_ && open_->next == member.header + 1 && open_->lastRead) {
    data = *open_->lastRead;
    return MemberError::None;
  }
  if (open_ && open_->next > member.header) open_.reset();
  if (!open_) open_ = std::make_unique<Open>(source_, bounds);
  MemberError error = readFrom(open_->reader, open_->next, open_->decoded, member.header, data, bounds);
  // A reading that ended early leaves the reader in the middle of a member.
  if (error != MemberError::None) open_.reset();
  if (error == MemberError::None && member.measured && data.size() != member.size) {
    data.clear();
    error = MemberError::Damaged;
  }
  if (open_) open_->lastRead = error == MemberError::None ? std::make_optional(data) : std::nullopt;
  return error;
}

MemberError readMember(const Source& source, const Member& member, std::vector<uint8_t>& data, const Bounds& bounds) {
  const MemberError error = readMember(source, member.header, data, bounds);
  if (error == MemberError::None && member.measured && data.size() != member.size) {
    data.clear();
    return MemberError::Damaged;
  }
  return error;
}

}  // namespace platform::emulated::archive
