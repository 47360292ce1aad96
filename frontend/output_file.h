// The files a run writes for the user: screenshots, text-memory dumps, the
// frame log, the WAV file and exported images. Every one goes through an
// OutputFile, which decides what the name means:
//
// - "-", or a name of the file that standard output already is
//   (/dev/stdout, /proc/self/fd/1, the file the shell redirected it to),
//   writes to standard output. The runner then sends everything else it
//   would print there (the closing banner) to standard error instead.
//   Likewise a name of standard error's file writes to standard error;
//   one of standard input's is refused.
// - /dev/null (any character device that is it) is written and discards.
// - A missing name, a regular file or a symbolic link (dangling or to a
//   regular file; one to a device, FIFO or folder is refused as that would
//   be): the data goes into a temporary file beside the name, made with
//   O_EXCL and O_NOFOLLOW (mode 0666 less the umask, as any new file), and
//   is renamed over the name once all is written. A link planted at the
//   name is replaced, never followed; a failed run leaves the old file or
//   nothing, never half a file.
// - Anything else under the name (a FIFO, a socket, a device, a folder) is
//   refused. Nothing is opened that could block: names are looked at with
//   stat, and only new temporary files and /dev/null are ever opened.
//
// Writes to standard output when it is a pipe or a terminal wait in short
// slices for room and give up when a stop signal comes, so a reader that
// never reads cannot make the program unkillable.
//
// A failure keeps one message, "LABEL: cannot write: REASON", LABEL being
// how the user named the output ("--shot=5:/art/shot.png").
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

enum class OutputName {
  FromUser,   // as the user gave it: "-" and /dev/stdout mean standard output, /dev/null discards
  Generated,  // made by the program inside an output folder: always a file of its own
};

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // an output never committed leaves nothing behind
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False, with message(), when `path` cannot become an output.
  bool open(std::string label, const std::filesystem::path& path, OutputName naming = OutputName::FromUser);
  bool isOpen() const { return fd_ >= 0; }

  // Buffered; false once anything failed (later writes are dropped).
  bool write(std::span<const uint8_t> bytes);
  bool write(std::string_view text);

  // Whether bytes already written can be written over (a WAV header that
  // learns its length at the end): not on a pipe or a terminal.
  bool canRewrite() const { return isOpen() && rewritable_; }
  bool rewrite(uint64_t offset, std::span<const uint8_t> bytes);

  // Writes out the rest and puts the file in place under its name; false
  // (with the message) when anything failed, and then the temporary file
  // is removed. Closes the output. Safe to call more than once.
  bool commit();

  bool failed() const { return !message_.empty(); }
  const std::string& message() const { return message_; }

 private:
  bool fail(std::string_view reason);
  bool flushBuffer();
  bool writeOut(const uint8_t* bytes, std::size_t count);
  void release();

  int fd_ = -1;
  bool ownsFd_ = false;        // false for standard output
  bool waitsForRoom_ = false;  // a pipe, terminal or socket: poll before writing
  bool rewritable_ = false;
  uint64_t startOffset_ = 0;  // where the output starts in standard output's file
  std::filesystem::path path_;
  std::filesystem::path temporary_;  // empty unless renamed into place at the end
  int temporarySlot_ = -1;           // its place among the files a forced stop removes
  std::vector<uint8_t> buffer_;
  std::string label_;
  std::string message_;
};

// The whole output in one call: open, write, commit. False with the message.
bool writeOutputFile(std::string label, const std::filesystem::path& path, std::span<const uint8_t> bytes,
                     std::string& message, OutputName naming = OutputName::FromUser);

// Looks at `path` without opening or creating anything: false, with the
// message, when open() would refuse it (a FIFO, a device, a folder, a
// folder that is missing or not writable). For outputs written late in a
// run, so that the run fails at once rather than at the frame.
bool checkOutputPath(const std::string& label, const std::filesystem::path& path, std::string& message,
                     OutputName naming = OutputName::FromUser);

// Whether open() would write `path` (a name as the user gave it) to
// standard output.
bool namesStandardOutput(const std::filesystem::path& path);

// The files a run reads (the art files, folders and packs named, the music
// module): no output may be one of them, since the output's file replaces
// what is under its name. An output names an input when it is the same
// file (device and inode, a hard link too) or the same name once the
// folders are resolved (".", "..", links to folders); a link at the
// output's name is replaced and never followed, so what it points to does
// not count.
class RunInputs {
 public:
  // `path` as the user gave it, relative to the current directory.
  void add(const std::filesystem::path& path);
  // The input `output` names, as it was given; empty when none.
  std::string namedBy(const std::filesystem::path& output) const;

 private:
  struct Input {
    std::string given;
    std::filesystem::path resolved;
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
  };
  std::vector<Input> inputs_;
};

// False, with the message ("LABEL: cannot write: it is an input of this
// run (NAME)"), when `path` names one of `inputs`.
bool checkOutputIsNoInput(const std::string& label, const std::filesystem::path& path, const RunInputs& inputs,
                          std::string& message);

}  // namespace frontend
