// A Pc whose DOS services are a DosFileSystem and whose other services do
// nothing (test_support::NullPc), with a log of the read sizes and a way to
// make a read fail.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/emulated/dos/dos_filesystem.h"
#include "platform/pc.h"
#include "tests/support/forwarding_pc.h"

namespace dos_test {

class ForwardingPc : public test_support::NullPc {
 public:
  explicit ForwardingPc(platform::emulated::DosFileSystem& fs) : fs_(fs) {}

  std::string commandTail;
  std::vector<std::size_t> readSizes;         // every dosRead's buffer size
  std::optional<std::size_t> failReadNumber;  // 0-based index of the read that fails
  uint16_t failReadError = 161;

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
    const std::size_t number = readSizes.size();
    readSizes.push_back(buffer.size());
    if (failReadNumber && *failReadNumber == number) {
      count = 0;
      return failReadError;
    }
    return fs_.read(handle, buffer, count);
  }
  uint16_t dosSeek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) override {
    return fs_.seek(handle, origin, offset, position);
  }
  uint16_t dosClose(uint16_t handle) override { return fs_.close(handle); }
  std::string dosCommandTail() override { return commandTail; }

 private:
  platform::emulated::DosFileSystem& fs_;
};

}  // namespace dos_test
