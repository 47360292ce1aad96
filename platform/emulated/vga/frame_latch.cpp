/*
 * Gathers what one frame shows. A free function copies the device registers into a ScannedFrame,
 * and the sampler turns its log of DAC entry 0 writes into one colour per line. Sampling a frame
 * leaves the log intact; starting the next one reads it for the border above, then empties it.
 */
#include "platform/emulated/vga/frame_latch.h"

#include "platform/emulated/vga/crt_timing.h"

namespace platform::emulated {

void latchFrameRegisters(ScannedFrame& frame, uint64_t number, const CrtController& crtc,
                         const AttributeController& attribute, const Sequencer& sequencer, const VideoDac& dac,
                         const CharacterGenerator& glyphs) {
  frame.number = number;
  frame.startAddress = crtc.latchedStartAddress();
  frame.visibleLines = static_cast<uint16_t>(crtc.verticalTiming().visibleLines);
  frame.presetRowScan = crtc.presetRowScan();
  frame.maxScanLine = crtc.maxScanLine();
  frame.rowOffset = crtc.rowOffset();
  frame.palette = dac.entries();
  frame.cursorVisible = crtc.cursorEnabled();
  frame.cursorStart = crtc.cursorStart();
  frame.cursorEnd = crtc.cursorEnd();
  frame.cursorAddress = crtc.cursorLocation();
  frame.paletteRegisters = attribute.paletteRegisters();
  frame.attributeModeControl = attribute.modeControl();
  frame.overscanColour = attribute.overscanColour();
  frame.colourPlaneEnable = attribute.colourPlaneEnable();
  frame.horizontalPanning = attribute.horizontalPanning();
  frame.colourSelect = attribute.colourSelect();
  frame.nineDotCharacters = sequencer.nineDotCharacters();
  frame.characterMapSelect = sequencer.characterMapSelect();
  // Only a pointer is kept, so the generator must outlive any use of the frame's glyphs.
  frame.characterGenerator = &glyphs;
  frame.glyphRevision = glyphs.revision();
  // The attribute blink runs at a 32-frame period, the cursor at 16.
  frame.blinkPhaseOn = (number / kBlinkPhaseFrames) % 2 == 0;
  // Frame 8 gives 8 / 8 = 1, cursor off, while the blink's 8 / 16 = 0 is still on.
  frame.cursorPhaseOn = (number / kCursorPhaseFrames) % 2 == 0;
}

void Dac0Sampler::startFrame(uint64_t firstLine, DacEntry value, std::span<DacEntry> above) {
  // These lines precede the new frame, so they need the old log and start value; sampling after
  // the two resets would lose both.
  sample(above, firstLine - above.size());
  writes_.clear();
  atFrameStart_ = value;
}

void Dac0Sampler::sampleFrame(uint64_t firstLine, std::span<DacEntry> text, std::span<DacEntry> below) const {
  sample(text, firstLine);
  sample(below, firstLine + text.size());
}

void Dac0Sampler::sample(std::span<DacEntry> out, uint64_t firstLine) const {
  DacEntry value = atFrameStart_;
  auto write = writes_.begin();
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (; write != writes_.end() && write->line < firstLine + i; ++write) value = write->value;
    out[i] = value;
  }
}

}  // namespace platform::emulated
