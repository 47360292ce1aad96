// The raster bar loop: DAC entry 0 rewritten from the ramp table on every
// scan line, paced by the adapter's blanking signal, until a key is pressed.
//
// Each frame starts at the table index `barPhase` and writes one entry, then
// waits for display-disabled (bit 0 of input status 1) without first waiting
// for it to clear, so the beam decides how many entries a scan line takes: a
// few in the visible area, where the wait lasts until the next horizontal
// blanking, and a long run of them during vertical blanking, where bit 0
// stays set. A frame ends when vertical retrace (bit 3) is seen after a line;
// the next frame starts at once, so a retrace holds several short frames, as
// many as fit. After each frame the phase moves by 15 x sin(frame count in
// degrees), which swings the bands up and down, and port 60h is read once: a
// key-press code (below 80h) ends the show.
#pragma once

#include <cstdint>

#include "logoshow/ramp_table.h"
#include "platform/pc.h"

namespace logoshow {

inline constexpr double kStepScale = 15.0;

// Degrees to radians, multiplying before dividing.
double degToRad(double degrees);

// The phase step after frame `frameCount`: 15 x sin(frameCount degrees),
// rounded to the nearest integer with halves away from zero; -15 to 15.
int16_t barStep(int16_t frameCount);

class RasterBars {
 public:
  RasterBars(platform::Pc& pc, const RampTable& table) : pc_(pc), table_(table) {}

  // Runs frames until port 60h holds a key-press code after a frame, then
  // sets DAC entry 0 to black and unmasks all interrupt lines.
  void runRasterBars();

  // Writes DAC entry 0: index 0, then red, green and blue.
  void setColourZero(const RgbTriple& colour);

  // The table index of a frame's first line, 0-2000.
  int16_t barPhase = 0;
  // The table index of the current line, 0-2000.
  int16_t barLine = 0;
  // Frames run so far; wraps from 32767 to -32768.
  int16_t barFrameCount = 0;
  // The colour written for the current line, and whether vertical retrace
  // was seen after it.
  RgbTriple lineColour;
  bool retraceSeen = false;

 private:
  platform::Pc& pc_;
  const RampTable& table_;
};

}  // namespace logoshow
