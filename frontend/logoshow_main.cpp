// The logoshow program: its logic on the emulated PC.
#include "frontend/runner.h"
#include "frontend/standard_streams.h"
#include "logoshow/program.h"

int main(int argc, char** argv) {
  frontend::openClosedStandardStreams();
  // The entry hands on the Pc alone. Its Host and Settings parameters stay unnamed because
  // logoshow::runLogoshow takes neither, so this lambda sends nothing to the host channel.
  const frontend::ProgramInfo program{
      "logoshow",
      "Shows a logo in VGA text mode with moving raster bars behind it until a key is\n"
      "pressed.",
      "",
      [](platform::Pc& pc, platform::Host&, const ansi::Settings&) { logoshow::runLogoshow(pc); },
      false,
      {},
      frontend::kLogoshowOptions,
      {},
      0,
      "logoshow takes no arguments"};
  return frontend::runProgram(program, argc, argv);
}
