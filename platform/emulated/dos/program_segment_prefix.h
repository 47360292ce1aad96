// The part of the program segment prefix that DOS fills for the program it
// starts and that the programs read: the command tail at PSP:80h (INT 21h
// AH=62h, then the bytes after the count), the words that followed the
// program's name on its command line. The program's own full name, which
// DOS 3 puts after the strings of the environment, is made from the drive of
// DosConfig::programFolder (EmulatedPc::dosProgramName).
//
// Not emulated: the count byte and the final CR of a real PSP (the tail is
// kept as given; whoever starts the program keeps it to the 126 characters
// DOS holds), the environment's strings, the file handle table and the rest
// of the 256 bytes.
#pragma once

#include <string>

namespace platform::emulated {

struct ProgramSegmentPrefix {
  std::string commandTail;
};

}  // namespace platform::emulated
