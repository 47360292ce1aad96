// A DOS error code as a few words for a line on the host's standard error:
// what the programs' hints say about a file or folder that could not be
// read. DOS itself shows no such text; the codes are those that reach
// `pendingIoError`.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc.h"

namespace platform {

inline std::string dosErrorText(uint16_t code) {
  switch (code) {
    case dos_error::kFileNotFound: return "no such file";
    case dos_error::kPathNotFound: return "no such folder";
    case dos_error::kTooManyOpenFiles: return "too many open files";
    case dos_error::kAccessDenied: return "access denied";
    case 8: return "too large to read into memory";  // insufficient memory
    case 13: return "damaged data";                  // invalid data
    case dos_error::kInvalidDrive: return "no such drive";
    case dos_error::kShortRead: return "read error";
    case dos_error::kDriveNotReady: return "drive not ready";
    case dos_error::kCriticalBase + 0x0B: return "read fault";
    default: break;
  }
  if (code >= dos_error::kCriticalBase) return "critical error " + std::to_string(code - dos_error::kCriticalBase);
  return "DOS error " + std::to_string(code);
}

}  // namespace platform
