// How large a 7z archive's header is, told from its first bytes before
// libarchive reads it: libarchive expands the whole header into memory at
// once, with a structure for every entry it declares, so a small file
// whose header declares millions of entries would cost gigabytes and
// minutes.
//
// The signature header (32 bytes) gives the size of the next header; when
// that header is itself packed (kEncodedHeader, as 7-Zip writes it), its
// streams information gives the sizes it unpacks to, which are read without
// unpacking anything. Every entry costs at least 4 bytes of the unpacked
// header (its name), so a bound on the header is a bound on the entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::emulated::archive {

// Reads `length` bytes at `offset` of the archive into `out`; false when
// they are not there.
using ReadAt = std::function<bool(uint64_t offset, std::size_t length, std::vector<uint8_t>& out)>;

// False for a 7z archive whose header is, or unpacks to, more than
// `headerBytes` bytes, or whose header information cannot be made sense
// of; true for anything else (including bytes that are no 7z archive,
// which are left to libarchive).
bool sevenZipHeaderFits(const ReadAt& readAt, uint64_t headerBytes);

}  // namespace platform::emulated::archive
