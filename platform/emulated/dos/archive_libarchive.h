// libarchive as the archive reader drives it: a reader over one source
// (a file opened by us, or bytes in memory) with the formats and filters we
// read, in a UTF-8 locale of its own thread while it lives; and the reading
// of a member's bytes, counted and bounded. Shared by the listing
// (archive_reader.cpp) and the reading of members (archive_members.cpp).
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/emulated/dos/archive_7z_header.h"
#include "platform/emulated/dos/archive_reader.h"

namespace platform::emulated::archive::detail {

inline constexpr std::size_t kReadBlock = 64 * 1024;

// libarchive gives member names in the character set of the locale: in the
// C locale (the programs never set one) a name that the archive stores as
// Unicode (zip's UTF-8 flag, 7z's UTF-16, pax) and that is not ASCII
// cannot be converted, and the member comes with no name at all. While a
// reader lives, its thread runs in a UTF-8 locale of its own (uselocale,
// so that other threads and the rest of the program keep theirs); names
// stored as bytes with no character set stay the bytes they are.
class Utf8Names {
 public:
  Utf8Names() {
    static const locale_t utf8 = [] {
      locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
      if (made == static_cast<locale_t>(nullptr)) {
        made = ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
      }
      return made;
    }();
    if (utf8 != static_cast<locale_t>(nullptr)) previous_ = ::uselocale(utf8);
  }
  ~Utf8Names() {
    if (previous_ != static_cast<locale_t>(nullptr)) ::uselocale(previous_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

// One libarchive reader over a source, closed with it.
class Reader {
 public:
  Reader(const Source& source, const Bounds& bounds, Refusal* refusal = nullptr) : archive_(archive_read_new()) {
    if (archive_ == nullptr) return;
    archive_read_support_format_zip(archive_);
    archive_read_support_format_7zip(archive_);
    archive_read_support_format_rar(archive_);
    archive_read_support_format_rar5(archive_);
    archive_read_support_format_lha(archive_);
    archive_read_support_format_tar(archive_);
    archive_read_support_filter_gzip(archive_);
    archive_read_support_filter_bzip2(archive_);
    archive_read_support_filter_xz(archive_);
    archive_read_support_filter_lzma(archive_);
    archive_read_support_filter_lzip(archive_);
    archive_read_support_filter_zstd(archive_);
    archive_read_support_filter_compress(archive_);
    int result = ARCHIVE_FATAL;
    bool regular = source.inMemory;
    if (!source.inMemory) {
      // Our own descriptor, non-blocking and checked to be a regular file,
      // so that a name that turned into a FIFO cannot hold the open.
      fd_ = ::open(source.file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      struct stat st {};
      regular = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    }
    // A 7z header that would unpack past the bound is refused before
    // libarchive expands it.
    const auto readAt = [&](uint64_t offset, std::size_t length, std::vector<uint8_t>& out) {
      out.assign(length, 0);
      if (source.inMemory) {
        if (offset > source.bytes.size() || length > source.bytes.size() - offset) return false;
        std::copy_n(source.bytes.begin() + static_cast<std::ptrdiff_t>(offset), length, out.begin());
        return true;
      }
      std::size_t got = 0;
      while (got < length) {
        const ssize_t n = ::pread(fd_, out.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
      }
      return true;
    };
    if (regular && !sevenZipHeaderFits(readAt, bounds.headerBytes)) {
      if (refusal != nullptr) *refusal = Refusal::HeaderTooLarge;
      return;
    }
    if (regular) {
      result = source.inMemory ? archive_read_open_memory(archive_, source.bytes.data(), source.bytes.size())
                               : archive_read_open_fd(archive_, fd_, kReadBlock);
    }
    open_ = result == ARCHIVE_OK || result == ARCHIVE_WARN;
  }
  ~Reader() {
    if (archive_ != nullptr) archive_read_free(archive_);
    if (fd_ >= 0) ::close(fd_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool isOpen() const { return open_; }
  struct archive* get() const {
    return archive_;
  }
  int fd() const { return fd_; }

  // True when passing over a member's bytes means decompressing them: a
  // compression filter under the format, or a format whose members share
  // solid blocks. Known once the first header has been read.
  bool skipsByDecoding() const {
    const int format = archive_format(archive_) & ARCHIVE_FORMAT_BASE_MASK;
    return archive_filter_count(archive_) > 1 || format == ARCHIVE_FORMAT_7ZIP || format == ARCHIVE_FORMAT_RAR ||
           format == ARCHIVE_FORMAT_RAR_V5;
  }

  // ARCHIVE_OK with the next header, ARCHIVE_EOF at the end, anything else
  // when the archive cannot be read further.
  int next(struct archive_entry*& entry) {
    const int result = archive_read_next_header(archive_, &entry);
    if (result == ARCHIVE_OK || result == ARCHIVE_WARN) return ARCHIVE_OK;
    return result == ARCHIVE_EOF ? ARCHIVE_EOF : ARCHIVE_FATAL;
  }

 private:
  Utf8Names names_;  // first: in place before the archive is made, until it is freed
  struct archive* archive_;
  int fd_ = -1;
  bool open_ = false;
};

// A member's bytes as the listing reads them: counted, the last kTailBytes
// kept, the whole kept while `keepWhole`.
struct Drain {
  uint64_t count = 0;
  std::array<uint8_t, kTailBytes> ring{};
  std::vector<uint8_t> whole;
  bool keepWhole = false;

  void take(const uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) ring[(count + i) % kTailBytes] = data[i];
    if (keepWhole) whole.insert(whole.end(), data, data + n);
    count += n;
  }
  std::vector<uint8_t> tail() const {
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(count, kTailBytes));
    std::vector<uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = ring[(count - n + i) % kTailBytes];
    return out;
  }
};

enum class DrainEnd { End, Limit, Damaged, Stopped };

// Reads the current member's bytes into `drain` until its end, or until
// `limit` bytes have been read (one block past it tells that there was
// more).
DrainEnd drainMember(Reader& reader, Drain& drain, uint64_t limit, const Bounds& bounds);

}  // namespace platform::emulated::archive::detail
