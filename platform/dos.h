// The DOS file and directory services as the programs' run-time offers them,
// over the raw INT 21h calls of the Pc: the one error channel
// `pendingIoError`, the current-directory text, the change of directory with
// its drive rules, directory searches, disk size, files of bytes and text
// files with a 128-byte buffer, and the command-line arguments.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc.h"

namespace platform {

class DosServices {
 public:
  explicit DosServices(Pc& pc) : pc_(pc) {}

  Pc& pc() { return pc_; }

  // 0 when nothing is pending; a failing operation stores its code, a
  // successful one leaves it as it was.
  uint16_t pendingIoError = 0;
  // Reads `pendingIoError` and sets it back to 0.
  uint16_t takeIoError();

  // The current disk as a letter, ":" and "\", then the path DOS gives for
  // it; the letter, ":" and "\" alone when DOS refuses; at most 79 characters.
  std::string currentDirectory();

  // An empty name does nothing. "X:..." first selects drive X (15 when it
  // does not become current); "X:" alone keeps that drive's own current
  // directory; otherwise DOS change directory with the whole name (at most
  // 127 characters). Failures go to `pendingIoError`.
  void changeDirectory(std::string_view path);

  // A directory search. The record keeps DOS's search state between calls.
  struct SearchRecord {
    DosSearchRecord dta;
    uint8_t attribute = 0;
    std::string name;  // at most 12 characters
  };
  // 0, or DOS's code of the last find-first/find-next (18: no more files);
  // separate from `pendingIoError`.
  uint16_t lastSearchError = 0;
  void findFirst(std::string_view pattern, uint8_t attributes, SearchRecord& record);
  void findNext(SearchRecord& record);

  // Drive 1 = A: -1 when DOS rejects the drive, else AX * CX * DX as a
  // signed 32-bit value.
  int32_t diskSize(uint8_t drive);

  // A file of one-byte records.
  class ByteFile {
   public:
    explicit ByteFile(DosServices& dos) : dos_(dos) {}
    ~ByteFile();
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;
    void open(std::string_view name, uint8_t accessMode);
    bool isOpen() const { return open_; }
    int32_t fileSize();            // seek to the end and back
    void seek(uint32_t position);  // absolute
    // Reads up to buffer.size() bytes; fewer than asked stores 100. Returns
    // the number of bytes delivered.
    std::size_t read(std::span<uint8_t> buffer);
    void close();  // closing a file that never opened stores 103

   private:
    DosServices& dos_;
    uint16_t handle_ = 0;
    bool open_ = false;
  };

  // A text file read through a 128-byte buffer.
  class TextFile {
   public:
    explicit TextFile(DosServices& dos) : dos_(dos) {}
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    void open(std::string_view name);  // read-only access
    bool isOpen() const { return open_; }
    // True when the next character is 1Ah, when there is none (also when the
    // refill fails), or while an I/O error is pending.
    bool endOfFile() { return buffered() ? buffer_[position_] == kEndOfText : endOfFileRefilling(); }
    // True at end of file or when the next character is CR.
    bool endOfLine() { return endOfFile() || buffer_[position_] == kReturn; }
    // True when a next character is there (the end-of-file test is false)
    // and it is `c`; moves past nothing.
    bool nextIs(uint8_t c) { return !endOfFile() && buffer_[position_] == c; }
    // The next character; call only after a test found one.
    uint8_t readChar() {
      if (!buffered()) return readCharRefilling();
      ++charactersRead_;
      return buffer_[position_++];
    }
    // Moves past the next CR and an LF right after it.
    void skipLine();
    // How many bytes of the file readChar and skipLine have moved past since
    // the open.
    std::size_t charactersRead() const { return charactersRead_; }
    void close();  // closing a file that never opened stores 103
    // The text ends after `bytes` bytes of the file, as a 1Ah there would end it.
    void setEnd(std::size_t bytes) { end_ = bytes; }

   private:
    static constexpr uint8_t kEndOfText = 0x1A;  // Ctrl-Z
    static constexpr uint8_t kReturn = 0x0D;
    // A character is waiting in the buffer, no error is pending and the
    // text's end is not reached: the tests and reads above need no refill.
    bool buffered() const {
      return position_ < length_ && dos_.pendingIoError == 0 && open_ && charactersRead_ < end_;
    }
    bool endOfFileRefilling();
    uint8_t readCharRefilling();
    bool fill();  // true when a character is buffered
    DosServices& dos_;
    uint16_t handle_ = 0;
    bool open_ = false;
    std::array<uint8_t, 128> buffer_{};
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    std::size_t charactersRead_ = 0;
    std::size_t end_ = SIZE_MAX;
  };

  // The command-line arguments: runs of characters above 20h in the tail.
  int argumentCount();
  std::string argument(int index);  // 1-based; empty when there is none

 private:
  void store(uint16_t error) {
    if (error != 0) pendingIoError = error;
  }
  Pc& pc_;
};

}  // namespace platform
