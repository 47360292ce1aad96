// The XBin decoder from arbitrary bytes (format_fuzz.h says what holds).
#include "fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::runBlock(ansi::ArtFormat::XBin, data, size);
  return 0;
}
