// A NullPc whose DOS services are a DosFileSystem over host folders, for the
// tests of the DOS run-time that want no machine behind it. Wrap it in a
// ForwardingPc to log or change what the calls do. Header only.
#pragma once

#include <string>

#include "platform/emulated/dos/dos_filesystem.h"
#include "platform/pc.h"
#include "tests/support/forwarding_pc.h"

namespace test_support {

class DosFileSystemPc : public NullPc {
 public:
  explicit DosFileSystemPc(platform::emulated::DosFileSystem& fs) : fs_(fs) {}

  uint8_t dosGetCurrentDrive() override { return fs_.getCurrentDrive(); }
  uint8_t dosSelectDrive(uint8_t drive) override { return fs_.selectDrive(drive); }
  uint16_t dosGetCurrentDirectory(uint8_t drive, std::string& path) override {
    return fs_.getCurrentDirectory(drive, path);
  }
  uint16_t dosChangeDirectory(std::string_view path) override { return fs_.changeDirectory(path); }
  uint16_t dosFindFirst(std::string_view pattern, uint16_t attributes, platform::DosSearchRecord& record) override {
    return fs_.findFirst(pattern, attributes, record);
  }
  uint16_t dosFindNext(platform::DosSearchRecord& record) override { return fs_.findNext(record); }
  platform::DosDiskSpace dosGetDiskFreeSpace(uint8_t drive) override { return fs_.getDiskFreeSpace(drive); }
  uint16_t dosOpen(std::string_view name, uint8_t accessMode, uint16_t& handle) override {
    return fs_.open(name, accessMode, handle);
  }
  uint16_t dosRead(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count) override {
    return fs_.read(handle, buffer, count);
  }
  uint16_t dosSeek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) override {
    return fs_.seek(handle, origin, offset, position);
  }
  uint16_t dosClose(uint16_t handle) override { return fs_.close(handle); }

 private:
  platform::emulated::DosFileSystem& fs_;
};

}  // namespace test_support
