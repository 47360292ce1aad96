// The escape interpreter and the canvas fed arbitrary bytes in arbitrary
// chunks, one character at a time or as texts, with the art file reader's
// line-end step in between. Properties: nothing is stored outside the
// canvas's 255 rows, `highestRow` stays within 0-255, after every cursor
// command the cursor stands inside the canvas, and the same bytes fed one
// character at a time on a second machine leave the same canvas, cursor,
// highest row, attribute and parser state: where a text is cut changes
// nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ansi/canvas.h"
#include "ansi/interpreter.h"
#include "fuzz/fuzz_pc.h"
#include "platform/console.h"

namespace {

constexpr std::size_t kCanvasBytes = std::size_t{ansi::kCanvasRows} * ansi::kRowBytes;
constexpr uint8_t kSentinel = 0xA5;

platform::emulated::EmulatedPc& machine() {
  static platform::emulated::EmulatedPc pc;
  return pc;
}

// The machine that gets the same bytes one character at a time.
platform::emulated::EmulatedPc& singleMachine() {
  static platform::emulated::EmulatedPc pc;
  return pc;
}

struct Drawing {
  explicit Drawing(platform::emulated::EmulatedPc& pc) : console(pc), canvas(pc, console), interpreter(canvas) {
    const auto memory = pc.textMemory();
    std::memset(memory.data(), 0, kCanvasBytes);
    std::memset(memory.data() + kCanvasBytes, kSentinel, memory.size() - kCanvasBytes);
    console.initialise();
    canvas.setCursor(1, 1);
    canvas.resetHighestRow();
  }
  platform::Console console;
  ansi::TextCanvas canvas;
  ansi::AnsiInterpreter interpreter;
};

bool insideCanvas(const ansi::TextCanvas& canvas) {
  return canvas.cursorColumn >= 1 && canvas.cursorColumn <= ansi::kCanvasColumns && canvas.cursorRow >= 1 &&
         canvas.cursorRow <= ansi::kCanvasRows;
}

bool movesCursor(uint8_t final) {
  switch (final) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'f':
    case 'J':
    case 'u': return true;
    default: return false;
  }
}

// What the text memory beyond the canvas holds before every run.
const std::vector<uint8_t>& untouched() {
  static const std::vector<uint8_t> bytes(platform::kTextMemoryBytes - kCanvasBytes, kSentinel);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  auto& pc = machine();
  Drawing drawing(pc);
  auto& [console, canvas, interpreter] = drawing;
  auto& single = singleMachine();
  Drawing bytewise(single);

  while (input.remaining_bytes() > 0) {
    const uint8_t how = input.ConsumeIntegral<uint8_t>();
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 300);
    const std::vector<uint8_t> chunk = input.ConsumeBytes<uint8_t>(length);
    if ((how & 1) != 0) {
      interpreter.feedText({reinterpret_cast<const char*>(chunk.data()), chunk.size()});
    } else {
      for (const uint8_t c : chunk) {
        const bool wasControl = interpreter.parserState == ansi::ParserState::ControlSequence;
        interpreter.feedChar(c);
        if (wasControl && interpreter.parserState == ansi::ParserState::Ground && movesCursor(c)) {
          FUZZ_CHECK(insideCanvas(canvas), "cursor at column %u row %u after command %c", canvas.cursorColumn,
                     canvas.cursorRow, c);
        }
        FUZZ_CHECK(canvas.highestRow <= ansi::kCanvasRows, "highestRow %u", canvas.highestRow);
      }
    }
    for (const uint8_t c : chunk) bytewise.interpreter.feedChar(c);
    // The reader's own step at a line end.
    if ((how & 6) == 6) {
      canvas.startNextRow();
      bytewise.canvas.startNextRow();
    }
    FUZZ_CHECK(canvas.highestRow <= ansi::kCanvasRows, "highestRow %u", canvas.highestRow);
  }

  const auto memory = pc.textMemory();
  FUZZ_CHECK(std::memcmp(memory.data() + kCanvasBytes, untouched().data(), untouched().size()) == 0,
             "a store outside the canvas");
  const ansi::TextCanvas& other = bytewise.canvas;
  FUZZ_CHECK(std::memcmp(memory.data(), single.textMemory().data(), kCanvasBytes) == 0,
             "the canvas differs when fed one character at a time");
  FUZZ_CHECK(canvas.cursorColumn == other.cursorColumn && canvas.cursorRow == other.cursorRow,
             "cursor at column %u row %u, one character at a time column %u row %u", canvas.cursorColumn,
             canvas.cursorRow, other.cursorColumn, other.cursorRow);
  FUZZ_CHECK(canvas.highestRow == other.highestRow, "highestRow %u, one character at a time %u", canvas.highestRow,
             other.highestRow);
  FUZZ_CHECK(console.attribute.currentAttribute == bytewise.console.attribute.currentAttribute,
             "attribute %02X, one character at a time %02X", console.attribute.currentAttribute,
             bytewise.console.attribute.currentAttribute);
  FUZZ_CHECK(interpreter.parserState == bytewise.interpreter.parserState &&
                 interpreter.parameterText() == bytewise.interpreter.parameterText() &&
                 canvas.savedPosition().column() == other.savedPosition().column() &&
                 canvas.savedPosition().row() == other.savedPosition().row(),
             "the parser state differs when fed one character at a time");
  return 0;
}
