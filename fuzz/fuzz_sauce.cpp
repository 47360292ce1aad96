// The SAUCE probe over arbitrary file tails: a file of any length up to 4 GiB
// whose last bytes come from the input, with an open, a seek or a read that
// may fail or come up short. Properties: the entry is always marked probed,
// the file is closed exactly when it opened, and the entry becomes a
// SauceFile exactly when the whole last 128 bytes were read without a fault
// and begin with "SAUCE", holding those bytes; its window line is 74
// characters whatever the record holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "browser/browser.h"
#include "browser/catalogue.h"
#include "browser/sauce.h"
#include "fuzz/memory_file_pc.h"
#include "platform/dos.h"

namespace {

platform::emulated::EmulatedPc& machine() {
  static platform::emulated::EmulatedPc pc;
  return pc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  fuzz::MemoryFilePc pc(machine());
  platform::DosServices dos(pc);

  const uint8_t choice = input.ConsumeIntegral<uint8_t>();
  const uint32_t extra =
      (choice & 0x80) != 0 ? input.ConsumeIntegral<uint32_t>() : input.ConsumeIntegralInRange<uint32_t>(0, 300);
  bool faulted = false;
  if ((choice & 0x03) == 0x01) {
    pc.openError = input.ConsumeIntegralInRange<uint16_t>(2, 255);
    faulted = true;
  }
  if ((choice & 0x0C) == 0x04) {
    pc.failSeekNumber = input.ConsumeIntegralInRange<int>(0, 3);
    pc.seekError = input.ConsumeIntegralInRange<uint16_t>(1, 255);
    faulted = true;
  }
  if ((choice & 0x30) == 0x10) {
    pc.failReadNumber = 0;
    pc.readError = input.ConsumeIntegralInRange<uint16_t>(1, 255);
    faulted = true;
  }
  if ((choice & 0x30) == 0x20) {
    pc.shortReadNumber = 0;
    faulted = true;
  }
  if ((choice & 0x40) != 0) {
    dos.pendingIoError = input.ConsumeIntegralInRange<uint16_t>(1, 255);
    faulted = true;
  }
  pc.tail = input.ConsumeRemainingBytes<uint8_t>();
  const uint64_t fileSize = std::min<uint64_t>(uint64_t{pc.tail.size()} + extra, 0xFFFFFFFFu);
  pc.size = static_cast<uint32_t>(fileSize);
  if (pc.tail.size() > pc.size) pc.tail.erase(pc.tail.begin(), pc.tail.end() - pc.size);

  browser::CatalogueEntry entry;
  entry.name = "FUZZ.ANS";
  entry.kind = browser::EntryKind::PlainFile;
  browser::probeSauce(dos, entry);

  FUZZ_CHECK(entry.probed == 1, "not marked probed");
  FUZZ_CHECK(pc.opens == pc.closes, "%d opens, %d closes", pc.opens, pc.closes);
  FUZZ_CHECK(entry.kind == browser::EntryKind::PlainFile || entry.kind == browser::EntryKind::SauceFile, "kind %d",
             static_cast<int>(entry.kind));

  std::array<uint8_t, 128> last{};
  const bool longEnough = fileSize > 128 && fileSize <= 0x7FFFFFFF;
  if (longEnough) {
    for (std::size_t i = 0; i < 128; ++i) last[i] = pc.byteAt(fileSize - 128 + i);
  }
  const bool carries = longEnough && browser::carriesSauceId(last);
  if (entry.kind == browser::EntryKind::SauceFile) {
    FUZZ_CHECK(carries, "a SauceFile without a record (size %llu)", static_cast<unsigned long long>(fileSize));
    FUZZ_CHECK(entry.sauce == last, "the record holds bytes the file does not end in");
    FUZZ_CHECK(pc.delivered == 128, "a SauceFile from a read of %zu bytes", pc.delivered);
  }
  if (!faulted) {
    FUZZ_CHECK((entry.kind == browser::EntryKind::SauceFile) == carries, "size %llu carries %d kind %d",
               static_cast<unsigned long long>(fileSize), carries, static_cast<int>(entry.kind));
  }
  FUZZ_CHECK(browser::composeLine(entry).size() == browser::kLineLength, "a window line of %zu characters",
             browser::composeLine(entry).size());
  return 0;
}
