// The BIOS's font services on the whole machine: the mode set's lines and
// font, the 1xh loads' row recalculation, and the frames that follow, the
// timing included.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/emulated/emulated_pc.h"
#include "platform/emulated/fonts/rom_fonts.h"
#include "platform/text_lines.h"
#include "tests/emulated/machine_helpers.h"

namespace platform::emulated {
namespace {

using testing::RecordingHost;

uint8_t crtc(EmulatedPc& pc, uint8_t index) {
  pc.outb(kCrtcIndexPort, index);
  return pc.inb(kCrtcDataPort);
}

TEST(FontServices, RowsFollowTheLinesAndTheFontAsTheVgaBiosGivesThem) {
  const std::vector<uint8_t> font19(256 * 19, 0x3C);
  struct Case {
    const char* name;
    std::function<void(EmulatedPc&)> setUp;
    int rows, height, lines;
    uint8_t cursorStart, cursorEnd;
    double framesPerSecond;
  };
  const Case cases[] = {
      {"mode 3", [](EmulatedPc&) {}, 25, 16, 400, 13, 14, 70.09},
      {"350 lines: the EGA's 8x14",
       [](EmulatedPc& pc) {
         EXPECT_EQ(pc.biosSelectScanLines(kBiosScanLines350), kBiosFunctionSupported);
         pc.biosSetVideoMode(3);
       },
       25, 14, 350, 11, 12, 70.09},
      {"350 lines, 8x8: 43 rows",
       [](EmulatedPc& pc) {
         pc.biosSelectScanLines(kBiosScanLines350);
         pc.biosSetVideoMode(3);
         pc.biosLoadRomFont(kBiosRomFont8x8 | kBiosFontRecalculate, 0);
       },
       43, 8, 344, 6, 7, 70.09},
      {"400 lines, 8x8: 50 rows",
       [](EmulatedPc& pc) { pc.biosLoadRomFont(kBiosRomFont8x8 | kBiosFontRecalculate, 0); }, 50, 8, 400, 6, 7,
       70.09},
      {"400 lines, 8x14: 28 rows",
       [](EmulatedPc& pc) { pc.biosLoadRomFont(kBiosRomFont8x14 | kBiosFontRecalculate, 0); }, 28, 14, 392, 11, 12,
       70.09},
      {"back to 8x16 after 8x8",
       [](EmulatedPc& pc) {
         pc.biosLoadRomFont(kBiosRomFont8x8 | kBiosFontRecalculate, 0);
         pc.biosLoadRomFont(kBiosRomFont8x16 | kBiosFontRecalculate, 0);
       },
       25, 16, 400, 13, 14, 70.09},
      {"a load without recalculation keeps the rows",
       [](EmulatedPc& pc) { pc.biosLoadRomFont(kBiosRomFont8x8, 0); }, 25, 16, 400, 13, 14, 70.09},
      {"480 lines, a user 8x19: 25 rows",
       [&font19](EmulatedPc& pc) {
         setFourHundredEightyLines(pc);
         pc.biosLoadUserFont(kBiosFontUser | kBiosFontRecalculate, font19, 256, 0, 0, 19);
       },
       25, 19, 475, 16, 17, 59.94},
      {"the scan lines wait for the mode set",
       [](EmulatedPc& pc) { pc.biosSelectScanLines(kBiosScanLines350); }, 25, 16, 400, 13, 14, 70.09},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedPc pc;
    RecordingHost host;
    pc.setHost(&host);
    c.setUp(pc);
    EXPECT_EQ(pc.biosFontRowsMinusOne() + 1, c.rows);
    EXPECT_EQ(pc.biosFontCharacterHeight(), c.height);
    EXPECT_EQ(crtc(pc, kCrtcMaxScanLine) & 0x1F, c.height - 1);
    EXPECT_EQ(crtc(pc, kCrtcCursorStart), c.cursorStart);
    EXPECT_EQ(crtc(pc, kCrtcCursorEnd), c.cursorEnd);
    EXPECT_EQ(pc.currentRegisters().visibleLines, c.lines);
    host.frames.clear();
    const uint64_t from = pc.nowNs();
    pc.waitMilliseconds(2000);
    ASSERT_FALSE(host.frames.empty());
    EXPECT_EQ(host.frames.back().visibleLines, c.lines);
    EXPECT_NEAR(static_cast<double>(host.frames.size()) * 1e9 / static_cast<double>(pc.nowNs() - from),
                c.framesPerSecond, 0.6);
  }
}

// The status bits follow the timing the frame took: display enable through
// the lines shown, then blanking, the retrace where the registers put it.
TEST(FontServices, TheStatusFollowsA480LineFrame) {
  EmulatedPcConfig config;
  config.skipUnchangedStatusPolls = false;  // the loop below counts changes
  EmulatedPc pc(config);
  RecordingHost host;
  pc.setHost(&host);
  setFourHundredEightyLines(pc);
  pc.waitMilliseconds(100);  // into frames of the new timing
  // Wait for the retrace to end, then count the lines of display enable
  // (bit 0 going down) until the next retrace begins.
  while ((pc.inb(kInputStatusPort) & kStatusVerticalRetrace) == 0) {
  }
  while ((pc.inb(kInputStatusPort) & kStatusVerticalRetrace) != 0) {
  }
  int lines = 0;
  bool enabled = false;
  for (;;) {
    const uint8_t status = pc.inb(kInputStatusPort);
    if (status & kStatusVerticalRetrace) break;
    const bool nowEnabled = (status & kStatusDisplayDisabled) == 0;
    if (nowEnabled && !enabled) ++lines;
    enabled = nowEnabled;
  }
  EXPECT_EQ(lines, 480);
}

// A 512-glyph font: map A for attribute bit 3 set, map B for clear.
TEST(FontServices, MapSelectGivesFiveHundredAndTwelveGlyphs) {
  EmulatedPc pc;
  std::vector<uint8_t> bar(16, 0xFF);
  pc.biosLoadUserFont(kBiosFontUser, bar, 1, 'A', 1, 16);
  pc.biosSetCharacterMapSelect(0x04);  // A = map 1, B = map 0
  const ScannedFrame frame = pc.currentRegisters();
  EXPECT_EQ(frame.characterMapSelect, 0x04);
  ASSERT_NE(frame.characterGenerator, nullptr);
  EXPECT_EQ(frame.characterGenerator->glyphDots(1, 'A', false)[5], 0xFF << 1);
  EXPECT_EQ(frame.characterGenerator->glyphDots(0, 'A', false)[5], kRomFont8x16['A' * 16 + 5] << 1);
}

}  // namespace
}  // namespace platform::emulated
