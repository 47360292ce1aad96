#include "frontend/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "frontend/message_text.h"
#include "frontend/stop_signal.h"

namespace frontend {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferBytes = 64 * 1024;
// How long a write to a pipe waits for room before it looks for a stop
// signal again.
constexpr int kPollSliceMs = 100;
// Room for the temporary name's suffix within a file name of NAME_MAX.
constexpr std::size_t kTemporaryStemBytes = 200;

enum class Target { StandardOutput, StandardError, Discard, File };

std::string reasonOf(int error) { return std::strerror(error); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool isDevNull(const struct stat& status) {
  struct stat null {};
  return S_ISCHR(status.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         status.st_rdev == null.st_rdev;
}

const char* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

bool isDescriptor(const struct stat& status, int fd) {
  struct stat open {};
  return ::fstat(fd, &open) == 0 && sameFile(status, open);
}

// What `path` is as an output, looked at with stat only; nothing (with the
// reason) when it cannot be one.
std::optional<Target> classify(const fs::path& path, OutputName naming, std::string& reason) {
  if (naming == OutputName::FromUser) {
    if (path == "-") return Target::StandardOutput;
    // A name of a file the process already has open as a standard stream
    // (/dev/stdout, /proc/self/fd/2) means that stream; a name is never
    // replaced under a stream that goes to it.
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0) {
      if (isDevNull(target)) return Target::Discard;
      if (isDescriptor(target, STDOUT_FILENO)) return Target::StandardOutput;
      if (isDescriptor(target, STDERR_FILENO)) return Target::StandardError;
      if (isDescriptor(target, STDIN_FILENO)) {
        reason = "it is standard input";
        return std::nullopt;
      }
    }
  }
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) == 0) {
    if (S_ISDIR(entry.st_mode)) {
      reason = "it is a folder";
      return std::nullopt;
    }
    // A link is replaced, never followed; but a link to a device or a FIFO
    // (/dev/cdrom) is refused as the device itself would be.
    struct stat linked {};
    if (S_ISLNK(entry.st_mode) && ::stat(path.c_str(), &linked) == 0) entry = linked;
    if (S_ISDIR(entry.st_mode)) {
      reason = "it is a link to a folder";
      return std::nullopt;
    }
    if (!S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode)) {
      reason = std::string(kindOf(entry.st_mode)) + " is there, not a regular file";
      return std::nullopt;
    }
  } else if (errno != ENOENT) {
    reason = reasonOf(errno);
    return std::nullopt;
  }
  // A new file beside the name: the folder must be there and writable.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  struct stat folderStatus {};
  if (::stat(folder.c_str(), &folderStatus) != 0) {
    reason = reasonOf(errno);
    return std::nullopt;
  }
  if (!S_ISDIR(folderStatus.st_mode)) {
    reason = reasonOf(ENOTDIR);
    return std::nullopt;
  }
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    reason = reasonOf(errno);
    return std::nullopt;
  }
  return Target::File;
}

// The label names the output as the user gave it, with its control bytes
// escaped here already: the messages of several outputs are joined in lines.
std::string failureMessage(std::string_view label, std::string_view reason) {
  return messageText(label) + ": cannot write: " + std::string(reason);
}

// A new file beside `path`, never an existing one: "-1" on failure, errno set.
int createTemporary(const fs::path& path, fs::path& temporary) {
  static std::atomic<unsigned> serial{0};
  std::string stem = path.filename().string().substr(0, kTemporaryStemBytes);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = path.parent_path() /
                ("." + stem + "." + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1)) + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// `path` with its folders resolved (links, "." and ".."), the last
// component as it stands.
fs::path resolvedName(const fs::path& path) {
  std::error_code ignored;
  const fs::path absolute = fs::absolute(path, ignored).lexically_normal();
  if (!absolute.has_filename()) return fs::weakly_canonical(absolute, ignored);
  return fs::weakly_canonical(absolute.parent_path(), ignored) / absolute.filename();
}

}  // namespace

void RunInputs::add(const fs::path& path) {
  Input input{path.string(), resolvedName(path)};
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    input.exists = true;
    input.device = status.st_dev;
    input.inode = status.st_ino;
  }
  inputs_.push_back(std::move(input));
}

std::string RunInputs::namedBy(const fs::path& output) const {
  struct stat status {};
  const bool exists = ::lstat(output.c_str(), &status) == 0;
  const fs::path resolved = resolvedName(output);
  for (const Input& input : inputs_) {
    if (input.resolved == resolved) return input.given;
    if (exists && input.exists && input.device == status.st_dev && input.inode == status.st_ino) return input.given;
  }
  return {};
}

bool checkOutputIsNoInput(const std::string& label, const fs::path& path, const RunInputs& inputs,
                          std::string& message) {
  // Standard output and /dev/null replace no file.
  if (path == "-") return true;
  const std::string input = inputs.namedBy(path);
  if (input.empty()) return true;
  message = failureMessage(label, "it is an input of this run (" + input + ")");
  return false;
}

OutputFile::~OutputFile() { release(); }

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this == &other) return *this;
  release();
  fd_ = std::exchange(other.fd_, -1);
  ownsFd_ = other.ownsFd_;
  waitsForRoom_ = other.waitsForRoom_;
  rewritable_ = other.rewritable_;
  startOffset_ = other.startOffset_;
  path_ = std::move(other.path_);
  temporary_ = std::move(other.temporary_);
  other.temporary_.clear();
  temporarySlot_ = std::exchange(other.temporarySlot_, -1);
  buffer_ = std::move(other.buffer_);
  label_ = std::move(other.label_);
  message_ = std::move(other.message_);
  return *this;
}

void OutputFile::release() {
  if (fd_ >= 0 && ownsFd_) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  forgetTemporaryFile(std::exchange(temporarySlot_, -1));
}

bool OutputFile::open(std::string label, const fs::path& path, OutputName naming) {
  release();
  label_ = std::move(label);
  message_.clear();
  buffer_.clear();
  path_ = path;
  std::string reason;
  const std::optional<Target> target = classify(path, naming, reason);
  if (!target) return fail(reason);

  rewritable_ = false;
  waitsForRoom_ = false;
  startOffset_ = 0;
  switch (*target) {
    case Target::StandardOutput:
    case Target::StandardError: {
      const bool error = *target == Target::StandardError;
      struct stat out {};
      fd_ = error ? STDERR_FILENO : STDOUT_FILENO;
      if (::fstat(fd_, &out) != 0) {
        fd_ = -1;
        return fail(error ? "standard error is closed" : "standard output is closed");
      }
      ownsFd_ = false;
      if (S_ISREG(out.st_mode)) {
        // A file the shell opened: written from where it stands, and over
        // again where needed unless every write goes to its end.
        const off_t offset = ::lseek(fd_, 0, SEEK_CUR);
        const int flags = ::fcntl(fd_, F_GETFL);
        rewritable_ = offset >= 0 && flags >= 0 && (flags & O_APPEND) == 0;
        startOffset_ = offset >= 0 ? static_cast<uint64_t>(offset) : 0;
      } else {
        waitsForRoom_ = true;
      }
      return true;
    }
    case Target::Discard:
      // O_NONBLOCK: should the name have become a FIFO since it was looked
      // at, the open fails at once instead of waiting for a reader.
      fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd_ < 0) return fail(reasonOf(errno));
      ownsFd_ = true;
      return true;
    case Target::File:
      fd_ = createTemporary(path, temporary_);
      if (fd_ < 0) {
        temporary_.clear();
        return fail(reasonOf(errno));
      }
      temporarySlot_ = keepTemporaryFile(temporary_.c_str());
      ownsFd_ = true;
      rewritable_ = true;
      return true;
  }
  return fail("unknown output");
}

bool OutputFile::fail(std::string_view reason) {
  if (message_.empty()) message_ = failureMessage(label_, reason);
  return false;
}

bool OutputFile::writeOut(const uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    std::size_t chunk = count;
    if (waitsForRoom_) {
      pollfd room{fd_, POLLOUT, 0};
      const int ready = ::poll(&room, 1, kPollSliceMs);
      if (ready <= 0) {
        if (ready < 0 && errno != EINTR) return fail(reasonOf(errno));
        if (stopRequested()) return fail("interrupted");
        continue;
      }
      // A pipe with room takes this much without blocking.
      chunk = std::min<std::size_t>(count, PIPE_BUF);
    }
    const ssize_t written = ::write(fd_, bytes, chunk);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        if (stopRequested()) return fail("interrupted");
        continue;
      }
      return fail(reasonOf(errno));
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool OutputFile::flushBuffer() {
  if (buffer_.empty()) return !failed();
  const bool ok = !failed() && writeOut(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool OutputFile::write(std::span<const uint8_t> bytes) {
  if (!isOpen() || failed()) return false;
  if (buffer_.size() + bytes.size() > kBufferBytes) {
    if (!flushBuffer()) return false;
    if (bytes.size() >= kBufferBytes) return writeOut(bytes.data(), bytes.size());
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return true;
}

bool OutputFile::write(std::string_view text) {
  return write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool OutputFile::rewrite(uint64_t offset, std::span<const uint8_t> bytes) {
  if (!canRewrite() || failed()) return false;
  if (!flushBuffer()) return false;
  auto at = static_cast<off_t>(startOffset_ + offset);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t written = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, at);
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(reasonOf(errno));
    }
    done += static_cast<std::size_t>(written);
    at += written;
  }
  return true;
}

bool OutputFile::commit() {
  if (!isOpen()) return !failed();
  flushBuffer();
  if (ownsFd_) {
    if (::close(fd_) != 0) fail(reasonOf(errno));
  }
  fd_ = -1;
  if (!temporary_.empty()) {
    if (!failed() && ::rename(temporary_.c_str(), path_.c_str()) != 0) fail(reasonOf(errno));
    if (!failed()) {
      temporary_.clear();
      forgetTemporaryFile(std::exchange(temporarySlot_, -1));
    }
  }
  release();
  return !failed();
}

bool writeOutputFile(std::string label, const fs::path& path, std::span<const uint8_t> bytes, std::string& message,
                     OutputName naming) {
  OutputFile output;
  if (output.open(std::move(label), path, naming)) {
    output.write(bytes);
    output.commit();
  }
  message = output.message();
  return !output.failed();
}

bool checkOutputPath(const std::string& label, const fs::path& path, std::string& message, OutputName naming) {
  std::string reason;
  if (classify(path, naming, reason)) return true;
  message = failureMessage(label, reason);
  return false;
}

bool namesStandardOutput(const fs::path& path) {
  std::string ignored;
  return classify(path, OutputName::FromUser, ignored) == Target::StandardOutput;
}

}  // namespace frontend
