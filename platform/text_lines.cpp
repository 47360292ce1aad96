#include "platform/text_lines.h"

#include <array>
#include <utility>

namespace platform {
namespace {

constexpr uint8_t kCrtcVerticalTotal = 0x06;
constexpr uint8_t kCrtcOverflow = 0x07;
constexpr uint8_t kCrtcVerticalRetraceStart = 0x10;
constexpr uint8_t kCrtcVerticalDisplayEnd = 0x12;
constexpr uint8_t kCrtcStartVerticalBlanking = 0x15;
constexpr uint8_t kCrtcEndVerticalBlanking = 0x16;
constexpr uint8_t kProtectBit = 0x80;
// Miscellaneous output bits 6-7: the sync polarities that tell the monitor
// 480 lines.
constexpr uint8_t kSyncPolarityMask = 0xC0;
constexpr uint8_t kSyncPolarity480 = 0xC0;

// Total 20Bh (525 lines), display end 1DFh, retrace from line 490 to 492
// (end 0Ch), blanking from 1E7h to 04h; the overflow holds bits 8 and 9.
constexpr std::array<std::pair<uint8_t, uint8_t>, 6> kVertical480{{
    {kCrtcVerticalTotal, 0x0B},
    {kCrtcOverflow, 0x3E},
    {kCrtcVerticalRetraceStart, 0xEA},
    {kCrtcVerticalDisplayEnd, 0xDF},
    {kCrtcStartVerticalBlanking, 0xE7},
    {kCrtcEndVerticalBlanking, 0x04},
}};
constexpr uint8_t kRetraceEnd480 = 0x0C;

}  // namespace

void setFourHundredEightyLines(Pc& pc) {
  const uint8_t misc = pc.inb(kMiscOutputReadPort);
  pc.outb(kMiscOutputWritePort, static_cast<uint8_t>((misc & ~kSyncPolarityMask) | kSyncPolarity480));
  pc.outb(kCrtcIndexPort, kCrtcVerticalRetraceEnd);
  const uint8_t retraceEnd = pc.inb(kCrtcDataPort);
  pc.outw(kCrtcIndexPort, static_cast<uint16_t>(kCrtcVerticalRetraceEnd | (retraceEnd & ~kProtectBit & 0xF0) << 8));
  for (const auto& [index, value] : kVertical480) pc.outw(kCrtcIndexPort, static_cast<uint16_t>(index | value << 8));
  pc.outw(kCrtcIndexPort,
          static_cast<uint16_t>(kCrtcVerticalRetraceEnd | ((retraceEnd & 0xF0) | kRetraceEnd480) << 8));
}

}  // namespace platform
