#include "frontend/picture_state.h"

#include "platform/pc.h"

namespace frontend {
namespace {

constexpr std::size_t kColumns = 80;
constexpr std::size_t kRows = 25;
constexpr std::size_t kCellCount = platform::kTextMemoryBytes / 2;  // 64 Ki
constexpr uint8_t kBlinkBit = 0x80;

}  // namespace

void capturePictureState(const platform::emulated::ScannedFrame& frame,
                         std::span<const uint8_t> textMemory, PictureState& state) {
  const std::size_t rows = frame.presetRowScan != 0 ? kRows + 1 : kRows;
  const std::size_t cellCount = rows * kColumns;
  state.cells.resize(cellCount * 2);
  bool anyBlinking = false;
  const std::size_t totalCells = std::min(kCellCount, textMemory.size() / 2);
  for (std::size_t i = 0; i < cellCount && totalCells != 0; ++i) {
    const std::size_t cell = (frame.startAddress + i) % totalCells;
    state.cells[2 * i] = textMemory[2 * cell];
    state.cells[2 * i + 1] = textMemory[2 * cell + 1];
    anyBlinking = anyBlinking || (textMemory[2 * cell + 1] & kBlinkBit) != 0;
  }
  state.startAddress = frame.startAddress;
  state.presetRowScan = frame.presetRowScan;
  state.dac0 = frame.dac0;
  state.palette = frame.palette;

  // The cursor shows in its phase, on a cell of the screen, with a start
  // line not below its end line.
  const std::size_t cursorOffset =
      (frame.cursorAddress + kCellCount - frame.startAddress) % kCellCount;
  state.cursorShown = frame.cursorVisible && frame.cursorPhaseOn && cursorOffset < cellCount &&
                      frame.cursorStart <= frame.cursorEnd;
  state.cursorAddress = state.cursorShown ? frame.cursorAddress : 0;
  state.cursorStart = state.cursorShown ? frame.cursorStart : 0;
  state.cursorEnd = state.cursorShown ? frame.cursorEnd : 0;
  state.blinkPhaseOn = anyBlinking ? frame.blinkPhaseOn : true;
}

}  // namespace frontend
