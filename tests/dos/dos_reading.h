// Reading through a DosFileSystem the way the tests check it: a whole file
// in reads of a given size, and the current directory as DOS prints it.
// Header only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/dos/dos_filesystem.h"

namespace dos_test {

// The file's bytes read `chunk` at a time, or "<code>" when it does not open.
inline std::string readWhole(platform::emulated::DosFileSystem& fs, std::string_view name, std::size_t chunk,
                             uint16_t* error = nullptr) {
  uint16_t handle = 0;
  const uint16_t e = fs.open(name, platform::kOpenRead, handle);
  if (error != nullptr) *error = e;
  if (e != 0) return "<" + std::to_string(e) + ">";
  std::string out;
  std::vector<uint8_t> buffer(chunk);
  uint16_t count = 0;
  do {
    EXPECT_EQ(fs.read(handle, buffer, count), 0);
    out.append(buffer.begin(), buffer.begin() + count);
  } while (count == buffer.size());
  EXPECT_EQ(fs.close(handle), 0);
  return out;
}

// "C:\PATH" for the current drive, or "<code>" when DOS refuses.
inline std::string currentDirectoryText(platform::emulated::DosFileSystem& fs) {
  std::string path;
  const uint16_t e = fs.getCurrentDirectory(0, path);
  return e == 0 ? std::string(1, static_cast<char>('A' + fs.getCurrentDrive())) + ":\\" + path
                : "<" + std::to_string(e) + ">";
}

}  // namespace dos_test
