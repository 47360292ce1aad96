/*
 * Gives a DOS program numbered handles over two kinds of source: host file descriptors and archive
 * members. openHostFile() and openMember() fill the lowest free slot; read(), seek() and close()
 * find it again through fileOf(). The DOS file pointer is the slot's own position, not the
 * descriptor's offset, so a seek only changes a number, apart from an fstat for a host file's end.
 * A member may start as its size and last bytes, and becomes bytes in memory at the first read
 * that begins before that tail.
 */
#include "platform/emulated/dos/dos_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/pc.h"

namespace platform::emulated::dos_fs {

namespace {

constexpr std::size_t kLargestRead = 0xFFFF;

}  // namespace

HandleTable::~HandleTable() {
  for (OpenFile& f : handles_) {
    if (f.fd >= 0) ::close(f.fd);
  }
}

std::size_t HandleTable::freeSlot() const {
  std::size_t slot = kFirstFileHandle;
  while (slot < kHandleCount && handles_[slot].isOpen()) ++slot;
  return slot;
}

bool HandleTable::full() const { return freeSlot() == kHandleCount; }

// Answers null for 0-4 as well, because slots are filled from kFirstFileHandle on.
HandleTable::OpenFile* HandleTable::fileOf(uint16_t handle) {
  if (handle >= kHandleCount || !handles_[handle].isOpen()) return nullptr;
  return &handles_[handle];
}

uint16_t HandleTable::openHostFile(const std::filesystem::path& file, uint16_t& handle) {
  // The slot is found before the host file is opened, so a full table leaves no descriptor to
  // close.
  const std::size_t slot = freeSlot();
  if (slot == kHandleCount) return dos_error::kTooManyOpenFiles;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    switch (errno) {
      case EACCES:
      case EPERM: return dos_error::kAccessDenied;
      case EMFILE:
      case ENFILE: return dos_error::kTooManyOpenFiles;
      default: return dos_error::kFileNotFound;
    }
  }
  struct stat st {};
  // Asked of the descriptor rather than the path, so the answer is about the very file that was
  // opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return dos_error::kFileNotFound;
  }
  handles_[slot] = OpenFile{};
  handles_[slot].fd = fd;
  handle = static_cast<uint16_t>(slot);
  return 0;
}

uint16_t HandleTable::openMember(MemberBytes bytes, uint16_t& handle) {
  const std::size_t slot = freeSlot();
  if (slot == kHandleCount) return dos_error::kTooManyOpenFiles;
  OpenFile f;
  // `bytes` must bring either `whole` or `load`: isOpen() looks for one of them, and without both
  // the slot would still count as free.
  f.memory = std::move(bytes.whole);
  if (!f.memory) f.member = std::move(bytes);
  handles_[slot] = std::move(f);
  handle = static_cast<uint16_t>(slot);
  return 0;
}

// Starts the block exactly at `offset` and loops because pread may return less than asked. Success
// with an empty block means the end of the file; on an error the block is emptied so that no
// half-read bytes are served later.
bool HandleTable::fill(OpenFile& f, uint64_t offset) {
  f.block.resize(kReadAhead);
  f.blockStart = offset;
  std::size_t got = 0;
  while (got < kReadAhead) {
    const ssize_t n = ::pread(f.fd, f.block.data() + got, kReadAhead - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      f.block.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  f.block.resize(got);
  return true;
}

uint16_t HandleTable::read(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count) {
  count = 0;
  OpenFile* f = fileOf(handle);
  if (f == nullptr) return dos_error::kInvalidHandle;
  // The pointer cannot pass 4 GiB - 1.
  const std::size_t ask = std::min<std::size_t>({buffer.size(), kLargestRead, std::size_t{0xFFFFFFFFu - f->position}});
  std::size_t got = 0;
  if (!f->memory && f->member.load) {
    // A member's last bytes (a SAUCE record) come from what the listing
    // kept; anything else reads the member.
    const uint64_t size = f->member.size;
    // With a size of 1000 and a tail of 128 bytes, tailStart is 872: a read of 200 at 900 copies
    // 100 bytes from tail offset 28. At or past 1000 it gives 0 bytes and success, as DOS reports
    // the end.
    const uint64_t tailStart = size - f->member.tail.size();
    if (f->position >= tailStart) {
      if (f->position < size) {
        got = static_cast<std::size_t>(std::min<uint64_t>(ask, size - f->position));
        std::memcpy(buffer.data(), f->member.tail.data() + (f->position - tailStart), got);
      }
      f->position += static_cast<uint32_t>(got);
      count = static_cast<uint16_t>(got);
      return 0;
    }
    std::shared_ptr<const std::vector<uint8_t>> data;
    // A failed load leaves `member` and the position alone, so a later read tries again.
    if (f->member.load(data) != 0) return kReadFault;
    f->memory = std::move(data);
    // Dropping `load` sends later reads and seeks to `memory`.
    f->member = MemberBytes{};
  }
  if (f->memory) {
    const std::vector<uint8_t>& bytes = *f->memory;
    if (f->position < bytes.size()) {
      got = std::min<std::size_t>(ask, bytes.size() - f->position);
      std::memcpy(buffer.data(), bytes.data() + f->position, got);
    }
  } else {
    while (got < ask) {
      const uint64_t at = uint64_t{f->position} + got;
      if (at < f->blockStart || at >= f->blockStart + f->block.size()) {
        // A fault here reports a count of 0 and leaves the position where it was, even if earlier
        // blocks were already copied to the buffer.
        if (!fill(*f, at)) return kReadFault;
        if (f->block.empty()) break;  // the end of the file
      }
      const std::size_t offset = static_cast<std::size_t>(at - f->blockStart);
      const std::size_t n = std::min(ask - got, f->block.size() - offset);
      std::memcpy(buffer.data() + got, f->block.data() + offset, n);
      got += n;
    }
  }
  f->position += static_cast<uint32_t>(got);
  count = static_cast<uint16_t>(got);
  return 0;
}

uint16_t HandleTable::seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
  OpenFile* f = fileOf(handle);
  if (f == nullptr) return dos_error::kInvalidHandle;
  int64_t base = 0;
  switch (origin) {
    case kSeekFromStart: base = 0; break;
    case kSeekFromCurrent: base = f->position; break;
    case kSeekFromEnd: {
      if (f->memory) {
        base = static_cast<int64_t>(f->memory->size());
        break;
      }
      if (f->member.load) {
        base = static_cast<int64_t>(std::min<uint64_t>(f->member.size, 0xFFFFFFFF));
        break;
      }
      struct stat st {};
      if (::fstat(f->fd, &st) != 0) return kReadFault;
      base = std::min<int64_t>(st.st_size, 0xFFFFFFFF);
      break;
    }
    default: return dos_error::kInvalidFunction;
  }
  // The conversion to 32 bits does the wrapping: position 10 moved by -20 becomes 0xFFFFFFF6, from
  // where a read finds no data in a small file.
  f->position = static_cast<uint32_t>(static_cast<uint64_t>(base + offset));
  position = f->position;
  return 0;
}

uint16_t HandleTable::close(uint16_t handle) {
  OpenFile* f = fileOf(handle);
  if (f == nullptr) return dos_error::kInvalidHandle;
  if (f->fd >= 0) ::close(f->fd);
  *f = OpenFile{};
  return 0;
}

}  // namespace platform::emulated::dos_fs
