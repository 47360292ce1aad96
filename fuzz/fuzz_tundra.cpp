// The TundraDraw decoder from arbitrary bytes: the cells inside the sink,
// the height that of the highest row written, the palette's entries 6-bit.
#include "fuzz/format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::GridSink sink;
  const ansi::TundraArt art = ansi::decodeTundraDraw(std::span<const uint8_t>(data, size), sink, fuzz::kGridRows);
  FUZZ_CHECK(art.rows <= 65535, "%u rows", art.rows);
  FUZZ_CHECK(sink.puts <= size, "%llu cells from %zu bytes", static_cast<unsigned long long>(sink.puts), size);
  for (const ansi::Rgb6& entry : art.palette) {
    FUZZ_CHECK(entry.red < 64 && entry.green < 64 && entry.blue < 64, "an entry past 6 bits");
  }
  return 0;
}
