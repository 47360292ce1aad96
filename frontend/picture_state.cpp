/*
 * Keeps a scanned picture together with the registers and text bytes it came from, so that an
 * unchanged frame costs a comparison instead of a scan. A capture that finds a difference scans
 * again, copies the shown text and notes whether blinking cells or the cursor show. Those two
 * notes decide which phase changes count in the next comparison, and how many frames may pass
 * before a phase alone can alter the picture.
 */
#include "frontend/picture_state.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/emulated/vga/frame_latch.h"
#include "platform/emulated/vga/register_fields.h"
#include "platform/pc.h"

namespace frontend {
namespace {

using platform::emulated::kScanCellsPerRow;
using platform::emulated::kScanColumns;
using platform::emulated::ScannedFrame;

constexpr uint32_t kCells = 65536;  // the CRT controller's address counter wraps here
constexpr std::size_t kRowBytes = kScanCellsPerRow * 2;

// The bytes of the cells the scan's rows show, two a cell, into `out`.
void copyShownText(const platform::emulated::TextScan& scan, std::span<const uint8_t> textMemory,
                   std::vector<uint8_t>& out) {
  out.resize(scan.rows() * kRowBytes);
  uint8_t* to = out.data();
  for (const uint16_t address : scan.rowAddress) {
    // A row may run past the last cell and go on at cell 0: from address 65530, 6 cells come from
    // the end of memory and the rest from its start. Both copies need text memory that covers all
    // 65536 cells.
    const std::size_t first = std::min<std::size_t>(kCells - address, kScanCellsPerRow);
    std::memcpy(to, textMemory.data() + std::size_t{address} * 2, first * 2);
    std::memcpy(to + first * 2, textMemory.data(), (kScanCellsPerRow - first) * 2);
    to += kRowBytes;
  }
}

bool sameShownText(const platform::emulated::TextScan& scan, std::span<const uint8_t> textMemory,
                   const std::vector<uint8_t>& text) {
  const uint8_t* from = text.data();
  for (const uint16_t address : scan.rowAddress) {
    const std::size_t first = std::min<std::size_t>(kCells - address, kScanCellsPerRow);
    if (std::memcmp(from, textMemory.data() + std::size_t{address} * 2, first * 2) != 0 ||
        std::memcmp(from + first * 2, textMemory.data(), (kScanCellsPerRow - first) * 2) != 0) {
      return false;
    }
    from += kRowBytes;
  }
  return true;
}

// True when `frame` gives the picture `state` was scanned from: the same
// registers and shown text, the phases aside where the picture shows none.
bool sameSource(const PictureState& state, const ScannedFrame& frame, std::span<const uint8_t> textMemory) {
  ScannedFrame compared = frame;
  compared.number = state.source.number;
  if (!state.blinkShows) compared.blinkPhaseOn = state.source.blinkPhaseOn;
  if (!state.cursorShows) compared.cursorPhaseOn = state.source.cursorPhaseOn;
  // The registers come first: the kept row addresses are the right places to look only while the
  // registers that gave them still hold.
  return compared == state.source && sameShownText(state.scan, textMemory, state.shownText);
}

void noteWhatShows(const ScannedFrame& frame, PictureState& state) {
  const auto& scan = state.scan;
  // A panned row shows part of one more cell at its right edge, so that cell counts too.
  const std::size_t shownCells = scan.panning != 0 ? kScanCellsPerRow : kScanColumns;
  state.blinkShows = false;
  if (platform::emulated::field::EnableBlink::on(frame.attributeModeControl)) {
    for (std::size_t row = 0; row < scan.rows() && !state.blinkShows; ++row) {
      const uint8_t* cells = state.shownText.data() + row * kRowBytes;
      for (std::size_t cell = 0; cell < shownCells; ++cell) {
        if (platform::emulated::field::AttributeBlink::on(cells[cell * 2 + 1])) {
          state.blinkShows = true;
          break;
        }
      }
    }
  }
  state.cursorShows = false;
  if (frame.cursorVisible && frame.cursorStart <= frame.cursorEnd) {
    for (const uint16_t address : scan.rowAddress) {
      // The cursor's distance from the row's start, modulo 65536, so that a wrapped row works:
      // cursor 3 in a row from 65530 gives 9, its tenth cell.
      if (((uint32_t{frame.cursorAddress} - address) & (kCells - 1)) < shownCells) {
        state.cursorShows = true;
        break;
      }
    }
  }
}

}  // namespace

bool capturePictureState(const ScannedFrame& frame, std::span<const uint8_t> textMemory, PictureState& state) {
  // Text memory shorter than the address counter's reach is scanned every
  // time (its missing cells read as blank).
  const bool checkable = textMemory.size() >= std::size_t{kCells} * 2;
  if (state.sourceKept && checkable && sameSource(state, frame, textMemory)) return false;

  platform::emulated::scanText(frame, textMemory, state.spare);
  std::swap(state.scan, state.spare);
  // After the swap the spare holds the previous scan. A new source can still scan to the same
  // picture, which is then reported as unchanged.
  const bool changed = !state.captured || state.scan != state.spare;
  state.captured = true;
  state.sourceKept = checkable;
  state.source = frame;
  if (checkable) {
    // Copied before the notes are taken, since the search for blinking cells reads this copy.
    copyShownText(state.scan, textMemory, state.shownText);
    noteWhatShows(frame, state);
  }
  return changed;
}

uint64_t framesToNextPhaseChange(const PictureState& state, uint64_t frame, uint64_t limit) {
  uint64_t frames = limit;
  // Never 0: with phases of 16 frames, frame 35 has 13 to go and frame 32, just at a change, the
  // full 16.
  const auto toNextPhase = [frame](uint64_t phaseFrames) { return phaseFrames - frame % phaseFrames; };
  if (state.blinkShows) frames = std::min(frames, toNextPhase(platform::emulated::kBlinkPhaseFrames));
  if (state.cursorShows) frames = std::min(frames, toNextPhase(platform::emulated::kCursorPhaseFrames));
  return frames;
}

}  // namespace frontend
