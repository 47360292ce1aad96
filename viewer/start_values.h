// Where the user started and what the browser lists: the start-up values
// that the start-up fills and the catalogue and browser read.
#pragma once

#include <string>

namespace viewer {

struct StartValues {
  std::string startDirectory;  // drive, ":\" and the path DOS gives; at most 79 characters
  std::string fileMask;        // the catalogue's file mask; at most 14 characters
  char lastDrive = 0;          // the highest drive letter the catalogue offers
};

}  // namespace viewer
