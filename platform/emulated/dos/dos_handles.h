// The emulated DOS's file handles: host files opened read-only and archive
// members held in memory, read and moved through as DOS does.
//
// Choices where DOS versions differ or the host adds cases DOS never had:
// - A seek moves the pointer modulo 2^32 and never fails, as DOS's does; a
//   file longer than 4 GiB reports 4 GiB - 1 as its end.
// - A host read error is the critical error "read fault" (150 + 0Bh).
// - Handles 0-4 belong to DOS's standard devices, which are not emulated:
//   they count as not open.
// - A host file is read in blocks of kReadAhead bytes and DOS's reads are
//   served from the last block read, so that a program reading 128 bytes at
//   a time costs the host one read per block. A file that changes while it
//   is open may show the bytes of the block as they were read, as DOS's own
//   buffers would.
// - A host file is opened non-blocking and must be a regular file, so that
//   an entry that turned into a FIFO since it was looked at cannot hold the
//   open.
//
// Internal to the DOS layer (dos_filesystem.h is its public face).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "platform/emulated/dos/dos_archive_folders.h"

namespace platform::emulated::dos_fs {

class HandleTable {
 public:
  HandleTable() = default;
  ~HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // True when every handle is in use.
  bool full() const;
  // Opens a host file for reading: 0 with the handle, or a DOS error code.
  uint16_t openHostFile(const std::filesystem::path& file, uint16_t& handle);
  // A handle on an archive member: its bytes in memory, or its size and
  // last bytes with a way to read the rest when a read asks for it (a read
  // that cannot is a read fault).
  uint16_t openMember(MemberBytes bytes, uint16_t& handle);

  uint16_t read(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count);
  uint16_t seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position);
  uint16_t close(uint16_t handle);

 private:
  static constexpr std::size_t kHandleCount = 20;  // the process's handle table
  static constexpr uint16_t kFirstFileHandle = 5;  // 0-4: standard devices

  static constexpr std::size_t kReadAhead = 64 * 1024;

  struct OpenFile {
    int fd = -1;
    std::shared_ptr<const std::vector<uint8_t>> memory;  // an archive member
    uint32_t position = 0;
    std::vector<uint8_t> block;  // a host file's bytes from blockStart on
    uint64_t blockStart = 0;
    MemberBytes member;  // an archive member not in memory yet
    bool isOpen() const { return fd >= 0 || memory != nullptr || member.load != nullptr; }
  };

  // The lowest free handle; kHandleCount when none is.
  std::size_t freeSlot() const;
  OpenFile* fileOf(uint16_t handle);
  // Reads the host file's block that holds `offset`; false on a read error.
  static bool fill(OpenFile& f, uint64_t offset);

  std::array<OpenFile, kHandleCount> handles_{};
};

}  // namespace platform::emulated::dos_fs
