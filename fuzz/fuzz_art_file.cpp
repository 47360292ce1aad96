// The art file reader over a file held in memory, with failures of the open
// and of a read chosen by the input. Properties: nothing is stored outside
// the canvas, `highestRow` stays within 0-255, every refill asks for at most
// 128 bytes, the file is closed exactly when it opened, an error pending at
// the start draws nothing, a failed open leaves 103 pending, and nothing
// after the first Ctrl-Z changes what is drawn.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ansi/art_file.h"
#include "ansi/canvas.h"
#include "ansi/interpreter.h"
#include "fuzz/memory_file_pc.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace {

constexpr std::size_t kCanvasBytes = std::size_t{ansi::kCanvasRows} * ansi::kRowBytes;
constexpr uint8_t kSentinel = 0x5A;
constexpr uint8_t kCtrlZ = 0x1A;

platform::emulated::EmulatedPc& machine() {
  static platform::emulated::EmulatedPc pc;
  return pc;
}

struct Faults {
  uint16_t pending = 0;
  uint16_t openError = 0;
  int failRead = -1;
  uint16_t readError = 0;
  int shortRead = -1;
};

struct Outcome {
  std::vector<uint8_t> canvas;
  uint16_t highestRow = 0;
  uint16_t pendingIoError = 0;
};

// What the text memory beyond the canvas holds before every run.
const std::vector<uint8_t>& untouched() {
  static const std::vector<uint8_t> bytes(platform::kTextMemoryBytes - kCanvasBytes, kSentinel);
  return bytes;
}

Outcome render(const std::vector<uint8_t>& file, const Faults& faults) {
  auto& machinePc = machine();
  fuzz::MemoryFilePc pc(machinePc);
  pc.tail = file;
  pc.size = static_cast<uint32_t>(file.size());
  pc.openError = faults.openError;
  pc.failReadNumber = faults.failRead;
  pc.readError = faults.readError;
  pc.shortReadNumber = faults.shortRead;

  const auto memory = pc.textMemory();
  std::memset(memory.data(), 0, kCanvasBytes);
  std::memset(memory.data() + kCanvasBytes, kSentinel, memory.size() - kCanvasBytes);

  platform::Console console(pc);
  console.initialise();
  platform::DosServices dos(pc);
  dos.pendingIoError = faults.pending;
  ansi::TextCanvas canvas(pc, console);
  ansi::AnsiInterpreter interpreter(canvas);
  ansi::ArtFileReader reader(dos, canvas, interpreter);
  reader.renderArtFile("FUZZ.ANS");

  FUZZ_CHECK(canvas.highestRow <= ansi::kCanvasRows, "highestRow %u", canvas.highestRow);
  FUZZ_CHECK(pc.largestRead <= 128, "a refill of %zu bytes", pc.largestRead);
  FUZZ_CHECK(pc.opens == pc.closes, "%d opens, %d closes", pc.opens, pc.closes);
  FUZZ_CHECK(std::memcmp(memory.data() + kCanvasBytes, untouched().data(), untouched().size()) == 0,
             "a store outside the canvas");
  if (faults.openError != 0) {
    FUZZ_CHECK(dos.pendingIoError == platform::dos_error::kFileNotOpen, "pending %u after a failed open",
               dos.pendingIoError);
  }
  static const std::vector<uint8_t> blank(kCanvasBytes, 0);
  const bool drewNothing = std::memcmp(memory.data(), blank.data(), kCanvasBytes) == 0;
  if (faults.pending != 0 || faults.openError != 0) {
    FUZZ_CHECK(drewNothing && canvas.highestRow == 0, "drew with an error pending or no file");
  }
  if (faults.pending != 0 && faults.openError == 0) {
    FUZZ_CHECK(dos.pendingIoError == faults.pending, "pending %u became %u", faults.pending, dos.pendingIoError);
  }
  return {std::vector<uint8_t>(memory.begin(), memory.begin() + kCanvasBytes), canvas.highestRow, dos.pendingIoError};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  Faults faults;
  const uint8_t choice = input.ConsumeIntegral<uint8_t>();
  if ((choice & 0x03) == 0x01) faults.pending = input.ConsumeIntegralInRange<uint16_t>(1, 255);
  if ((choice & 0x0C) == 0x04) faults.openError = input.ConsumeIntegralInRange<uint16_t>(2, 5);
  if ((choice & 0x30) == 0x10) {
    faults.failRead = input.ConsumeIntegralInRange<int>(0, 64);
    faults.readError = input.ConsumeIntegralInRange<uint16_t>(1, 255);
  }
  if ((choice & 0xC0) == 0x40) faults.shortRead = input.ConsumeIntegralInRange<int>(0, 64);
  const std::vector<uint8_t> file = input.ConsumeRemainingBytes<uint8_t>();

  const Outcome first = render(file, faults);

  // Whatever follows the first Ctrl-Z is never drawn. (Only without read
  // faults: a fault counts reads, and the tail changes how many there are.)
  const auto ctrlZ = std::find(file.begin(), file.end(), kCtrlZ);
  if (ctrlZ != file.end() && faults.failRead < 0 && faults.shortRead < 0) {
    std::vector<uint8_t> other(file.begin(), ctrlZ + 1);
    for (auto it = ctrlZ + 1; it != file.end(); ++it) other.push_back(static_cast<uint8_t>(*it ^ 0x55));
    other.insert(other.end(), {'\r', '\n', 'X', 0x1B, '['});
    const Outcome second = render(other, faults);
    FUZZ_CHECK(first.canvas == second.canvas && first.highestRow == second.highestRow,
               "the bytes after Ctrl-Z changed the drawing");
  }
  return 0;
}
