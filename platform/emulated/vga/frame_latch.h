// What a frame takes from the devices: the registers as they are when its
// first line begins, and DAC entry 0 at the start of each line it draws (the
// 8 border lines above the text at the end of the period before, the 400
// text lines, the 7 border lines below), so that per-line writes of entry 0
// in horizontal blanking make raster bars as on a VGA.
//
// Quirks, as on a VGA: a write of entry 0 during line L shows from line L + 1
// (the line under way has taken its colour); a write at the exact start of
// a line is already too late for it. The frame goes to the host at the
// start of line 400, so its bottom border shows entry 0 as far as it is
// known then: a write during the border lines themselves is not seen there.
//
// Not emulated: a palette change part way along a line (a line has one
// colour 0 from its start), changes of DAC entries other than 0 during the
// frame (the frame takes the whole table at its first line).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/emulated/vga/attribute_controller.h"
#include "platform/emulated/vga/crtc.h"
#include "platform/emulated/vga/frame.h"
#include "platform/emulated/vga/sequencer.h"
#include "platform/emulated/vga/video_dac.h"

namespace platform::emulated {

// The attribute blink and the cursor blink as a VGA times them from the
// vertical sync: each phase lasts this many frames (a 32- and a 16-frame
// period).
inline constexpr uint64_t kBlinkPhaseFrames = 16;
inline constexpr uint64_t kCursorPhaseFrames = 8;

// The registers of frame `number` at its first line (the start address is
// the one the CRT controller latched at the vertical retrace before).
void latchFrameRegisters(ScannedFrame& frame, uint64_t number, const CrtController& crtc,
                         const AttributeController& attribute, const Sequencer& sequencer, const VideoDac& dac,
                         const CharacterGenerator& glyphs);

// DAC entry 0 line by line. Lines are counted from frame 0's first line;
// a write during line L shows from line L + 1.
class Dac0Sampler {
 public:
  explicit Dac0Sampler(DacEntry initial) : atFrameStart_(initial) {}

  void recordWrite(uint64_t line, DacEntry value) { writes_.push_back({line, value}); }
  // Frame begins at `firstLine` with entry 0 at `value`: the border lines
  // above it from the writes since the frame before began, then a fresh start.
  void startFrame(uint64_t firstLine, DacEntry value, std::span<DacEntry> above);
  // The text lines and the border lines below, from the writes so far.
  void sampleFrame(uint64_t firstLine, std::span<DacEntry> text, std::span<DacEntry> below) const;

 private:
  struct Write {
    uint64_t line;
    DacEntry value;
  };
  void sample(std::span<DacEntry> out, uint64_t firstLine) const;

  DacEntry atFrameStart_;
  std::vector<Write> writes_;  // since the last frame began
};

}  // namespace platform::emulated
