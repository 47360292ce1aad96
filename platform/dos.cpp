// The programs' run-time layer over the INT 21h services: every failure of a
// file or directory operation lands in `pendingIoError`, as a Turbo-style
// run-time with I/O checks off keeps it, and nothing here ever stops the
// program.
#include "platform/dos.h"

#include <algorithm>
#include <limits>

namespace platform {

namespace {

constexpr std::size_t kCurrentDirectoryMax = 79;
constexpr std::size_t kChangeDirectoryMax = 127;
constexpr std::size_t kSearchPatternMax = 79;
constexpr std::size_t kSearchNameMax = 12;
// One INT 21h read moves at most FFFFh bytes.
constexpr std::size_t kLargestRead = 0xFFFF;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;

char upperDriveLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The caller's view of a match: the attribute byte and the NUL-terminated
// 8.3 name of the transfer area.
void takeMatch(DosServices::SearchRecord& record) {
  record.attribute = record.dta.attribute;
  const auto& raw = record.dta.name;
  const auto end = std::find(raw.begin(), raw.end(), '\0');
  record.name.assign(raw.begin(), end);
  if (record.name.size() > kSearchNameMax) record.name.resize(kSearchNameMax);
}

// The arguments of the command tail: runs of characters above 20h.
template <typename Visit>
void forEachArgument(std::string_view tail, Visit visit) {
  std::size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && static_cast<uint8_t>(tail[i]) <= 0x20) ++i;
    const std::size_t start = i;
    while (i < tail.size() && static_cast<uint8_t>(tail[i]) > 0x20) ++i;
    if (i > start && !visit(tail.substr(start, i - start))) return;
  }
}

}  // namespace

uint16_t DosServices::takeIoError() {
  const uint16_t error = pendingIoError;
  pendingIoError = 0;
  return error;
}

std::string DosServices::currentDirectory() {
  const uint8_t drive = pc_.dosGetCurrentDrive();
  std::string result;
  result += static_cast<char>('A' + drive);
  result += ":\\";
  std::string path;
  const uint16_t error = pc_.dosGetCurrentDirectory(0, path);
  if (error != 0) {
    store(error);
  } else {
    result += path;
  }
  if (result.size() > kCurrentDirectoryMax) result.resize(kCurrentDirectoryMax);
  return result;
}

void DosServices::changeDirectory(std::string_view path) {
  if (path.empty()) return;
  if (path.size() >= 2 && path[1] == ':') {
    // The drive number wraps like the byte it is in DOS: a character below
    // 'A' asks for a drive that never exists.
    const auto drive = static_cast<uint8_t>(upperDriveLetter(path[0]) - 'A');
    pc_.dosSelectDrive(drive);
    if (pc_.dosGetCurrentDrive() != drive) {
      store(dos_error::kInvalidDrive);
      return;
    }
    if (path.size() == 2) return;
  }
  store(pc_.dosChangeDirectory(path.substr(0, kChangeDirectoryMax)));
}

void DosServices::findFirst(std::string_view pattern, uint8_t attributes, SearchRecord& record) {
  lastSearchError = pc_.dosFindFirst(pattern.substr(0, kSearchPatternMax), attributes, record.dta);
  if (lastSearchError == 0) {
    takeMatch(record);
  } else if (lastSearchError >= dos_error::kCriticalBase) {
    // The critical-error handler records what it failed.
    store(lastSearchError);
  }
}

void DosServices::findNext(SearchRecord& record) {
  lastSearchError = pc_.dosFindNext(record.dta);
  if (lastSearchError == 0) {
    takeMatch(record);
  } else if (lastSearchError >= dos_error::kCriticalBase) {
    store(lastSearchError);
  }
}

int32_t DosServices::diskSize(uint8_t drive) {
  const DosDiskSpace space = pc_.dosGetDiskFreeSpace(drive);
  if (space.ax == 0xFFFF) return -1;
  // The product of three 16-bit registers, kept as the low 32 bits and read
  // as signed, as 32-bit integer arithmetic gives it.
  const uint32_t size = uint32_t{space.ax} * uint32_t{space.cx} * uint32_t{space.dx};
  return static_cast<int32_t>(size);
}

// ---------------------------------------------------------------------------
// Files of bytes
// ---------------------------------------------------------------------------

DosServices::ByteFile::~ByteFile() {
  if (open_) dos_.pc().dosClose(handle_);
}

void DosServices::ByteFile::open(std::string_view name, uint8_t accessMode) {
  if (open_) {
    dos_.pc().dosClose(handle_);
    open_ = false;
  }
  uint16_t handle = 0;
  const uint16_t error = dos_.pc().dosOpen(name, accessMode, handle);
  if (error != 0) {
    dos_.store(error);
    return;
  }
  handle_ = handle;
  open_ = true;
}

int32_t DosServices::ByteFile::fileSize() {
  if (!open_) {
    dos_.store(dos_error::kFileNotOpen);
    return 0;
  }
  Pc& pc = dos_.pc();
  uint32_t here = 0;
  uint32_t end = 0;
  uint32_t back = 0;
  uint16_t error = pc.dosSeek(handle_, kSeekFromCurrent, 0, here);
  if (error == 0) error = pc.dosSeek(handle_, kSeekFromEnd, 0, end);
  if (error == 0) error = pc.dosSeek(handle_, kSeekFromStart, static_cast<int32_t>(here), back);
  if (error != 0) {
    dos_.store(error);
    return 0;
  }
  return static_cast<int32_t>(end);
}

void DosServices::ByteFile::seek(uint32_t position) {
  if (!open_) {
    dos_.store(dos_error::kFileNotOpen);
    return;
  }
  uint32_t reached = 0;
  dos_.store(dos_.pc().dosSeek(handle_, kSeekFromStart, static_cast<int32_t>(position), reached));
}

std::size_t DosServices::ByteFile::read(std::span<uint8_t> buffer) {
  if (!open_) {
    dos_.store(dos_error::kFileNotOpen);
    return 0;
  }
  std::size_t delivered = 0;
  while (delivered < buffer.size()) {
    const std::size_t ask = std::min(buffer.size() - delivered, kLargestRead);
    uint16_t count = 0;
    const uint16_t error = dos_.pc().dosRead(handle_, buffer.subspan(delivered, ask), count);
    if (error != 0) {
      dos_.store(error);
      return delivered;
    }
    delivered += std::min<std::size_t>(count, ask);
    if (count < ask) break;
  }
  if (delivered < buffer.size()) dos_.store(dos_error::kShortRead);
  return delivered;
}

void DosServices::ByteFile::close() {
  if (!open_) {
    dos_.store(dos_error::kFileNotOpen);
    return;
  }
  open_ = false;
  dos_.store(dos_.pc().dosClose(handle_));
}

// ---------------------------------------------------------------------------
// Text files
// ---------------------------------------------------------------------------

DosServices::TextFile::~TextFile() {
  if (open_) dos_.pc().dosClose(handle_);
}

void DosServices::TextFile::open(std::string_view name) {
  if (open_) {
    dos_.pc().dosClose(handle_);
    open_ = false;
  }
  position_ = 0;
  length_ = 0;
  charactersRead_ = 0;
  uint16_t handle = 0;
  const uint16_t error = dos_.pc().dosOpen(name, kOpenRead, handle);
  if (error != 0) {
    dos_.store(error);
    return;
  }
  handle_ = handle;
  open_ = true;
}

bool DosServices::TextFile::fill() {
  if (position_ < length_) return true;
  position_ = 0;
  length_ = 0;
  uint16_t count = 0;
  const uint16_t error = dos_.pc().dosRead(handle_, buffer_, count);
  if (error != 0) {
    // A failed refill is the end of the data; the error stays pending.
    dos_.store(error);
    return false;
  }
  length_ = std::min<std::size_t>(count, buffer_.size());
  return length_ > 0;
}

bool DosServices::TextFile::endOfFileRefilling() {
  // While an error is pending every text operation is a no-op.
  if (dos_.pendingIoError != 0) return true;
  if (!open_) {
    dos_.store(dos_error::kFileNotOpen);
    return true;
  }
  if (charactersRead_ >= end_ || !fill()) return true;
  return buffer_[position_] == kCtrlZ;
}

uint8_t DosServices::TextFile::readCharRefilling() {
  if (dos_.pendingIoError != 0) return kCtrlZ;
  if (!open_) {
    dos_.store(dos_error::kFileNotOpen);
    return kCtrlZ;
  }
  if (!fill()) return kCtrlZ;
  ++charactersRead_;
  return buffer_[position_++];
}

void DosServices::TextFile::skipLine() {
  if (dos_.pendingIoError != 0) return;
  if (!open_) {
    dos_.store(dos_error::kFileNotOpen);
    return;
  }
  // Up to and past the next CR; never past the end-of-file mark or the end.
  while (charactersRead_ < end_ && fill()) {
    const uint8_t c = buffer_[position_];
    if (c == kCtrlZ) return;
    ++position_;
    ++charactersRead_;
    if (c == kCarriageReturn) {
      if (charactersRead_ < end_ && fill() && buffer_[position_] == kLineFeed) {
        ++position_;
        ++charactersRead_;
      }
      return;
    }
  }
}

void DosServices::TextFile::close() {
  if (!open_) {
    dos_.store(dos_error::kFileNotOpen);
    return;
  }
  open_ = false;
  position_ = 0;
  length_ = 0;
  dos_.store(dos_.pc().dosClose(handle_));
}

// ---------------------------------------------------------------------------
// Command line
// ---------------------------------------------------------------------------

int DosServices::argumentCount() {
  int count = 0;
  forEachArgument(pc_.dosCommandTail(), [&](std::string_view) {
    ++count;
    return true;
  });
  return count;
}

std::string DosServices::argument(int index) {
  std::string result;
  int n = 0;
  forEachArgument(pc_.dosCommandTail(), [&](std::string_view arg) {
    if (++n == index) {
      result.assign(arg);
      return false;
    }
    return true;
  });
  return result;
}

}  // namespace platform
