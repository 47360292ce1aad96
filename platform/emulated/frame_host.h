// The front end's side of the machine: what it is called with after every
// frame, and how it ends a run that the program does not end.
#pragma once

#include <string>

#include "platform/emulated/vga/frame.h"

namespace platform::emulated {

class EmulatedPc;

// The front end's side of the machine.
class Host {
 public:
  virtual ~Host() = default;
  // After the visible area of every frame. The host may compose and present
  // it, pace against real time, and deliver input through the pc's key
  // methods. It may end the run by throwing MachineStop.
  virtual void frameScannedOut(EmulatedPc& pc, const ScannedFrame& frame) = 0;
};

// Thrown by a Host to end a run that the program itself does not end (a
// headless script that has run out, a frame limit).
struct MachineStop {
  int exitCode = 3;
  std::string message;
};

}  // namespace platform::emulated
