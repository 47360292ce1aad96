// A canvas in extended memory shown through text memory as a ring: what
// every frame shows, read from text memory at the latched start address as
// the CRT controller reads it (wrapping at 65,536 cells), is the canvas's
// rows from the origin's on, through the automatic pass, End, and the
// fastest scrolling.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ansi/art_facts.h"
#include "platform/emulated/vga/scan_out.h"
#include "tests/support/sauce_fixture.h"
#include "tests/support/wide_art.h"
#include "tests/viewer/scroll_rig.h"
#include "viewer/program.h"

namespace {

// What one frame showed of a file of numbered rows ("row N").
struct Shown {
  uint16_t startAddress = 0;
  int firstRow = 0;          // the number on the screen's top row; 0: none
  bool consecutive = false;  // every row of the screen numbered one more than the one above
};

int rowNumber(const platform::emulated::TextScan& scan, std::size_t r) {
  std::string text;
  for (const platform::emulated::ScanCell& cell : scan.row(r).first(12)) text += static_cast<char>(cell.code);
  int number = 0;
  return std::sscanf(text.c_str(), "row %d", &number) == 1 ? number : 0;
}

class ScreenHost final : public platform::emulated::Host {
 public:
  explicit ScreenHost(viewer_test::KeyScriptHost& keys) : keys_(keys) {}
  void frameScannedOut(platform::emulated::EmulatedPc& pc, const platform::emulated::ScannedFrame& frame) override {
    platform::emulated::scanText(frame, pc.textMemory(), scan_);
    Shown shown{frame.startAddress, rowNumber(scan_, 0), true};
    for (std::size_t r = 1; r < scan_.rows(); ++r) {
      if (rowNumber(scan_, r) != shown.firstRow + static_cast<int>(r)) shown.consecutive = false;
    }
    frames.push_back(shown);
    keys_.frameScannedOut(pc, frame);
  }
  std::vector<Shown> frames;

 private:
  viewer_test::KeyScriptHost& keys_;
  platform::emulated::TextScan scan_;
};

// The start address of canvas row `row` (1-based) in the ring.
uint16_t ringAddress(int row) { return static_cast<uint16_t>((row - 1) * 80); }

TEST(RingView, TheAutomaticPassAndEndShowTheWholeFileAcrossTheRingsWraps) {
  viewer_test::ScrollRig rig("NUM.ANS");
  rig.art.folder.write("NUM.ANS", test_support::numberedRows(3000));
  // The pass: 2,976 rows down and 2,976 back up; then End and Esc.
  rig.host.frameLimit = 7000;
  rig.host.keys.emplace(6100, "End");
  rig.host.keys.emplace(6110, "Esc");
  ScreenHost host(rig.host);
  rig.art.pc.setHost(&host);
  ansi::Settings settings;
  settings.rowLimit = ansi::kAllRows;
  try {
    viewer::runViewer(rig.recording, rig.channel, settings);
  } catch (const platform::ProgramExit&) {
  }
  rig.art.pc.setHost(&rig.host);
  EXPECT_TRUE(rig.channel.hints.empty());

  // From the first frame of the view to the last before Esc, every frame
  // shows 25 consecutive rows from the one its start address names.
  std::size_t first = 0;
  while (first < host.frames.size() && host.frames[first].firstRow == 0) ++first;
  ASSERT_LT(first + 6100, host.frames.size());
  std::set<int> tops;
  for (std::size_t f = first; f < first + 6100 - first; ++f) {
    const Shown& shown = host.frames[f];
    SCOPED_TRACE("frame " + std::to_string(f) + ", top row " + std::to_string(shown.firstRow));
    ASSERT_GE(shown.firstRow, 1);
    ASSERT_TRUE(shown.consecutive);
    ASSERT_EQ(shown.startAddress, ringAddress(shown.firstRow));
    tops.insert(shown.firstRow);
  }
  // Every top row from 1 to 2,976 came by, those around the ring's wraps
  // (rows 819, 1,638, 2,457) among them.
  EXPECT_EQ(tops.size(), 2976u);
  EXPECT_EQ(*tops.rbegin(), 2976);
  for (const int wrap : {819, 1638, 2457}) EXPECT_TRUE(tops.contains(wrap)) << wrap;
  // After End: rows 2,976 to 3,000.
  const Shown& end = host.frames[6100 + 5];
  EXPECT_EQ(end.firstRow, 2976);
  EXPECT_TRUE(end.consecutive);
  EXPECT_EQ(end.startAddress, static_cast<uint16_t>(2975 * 80));
}

// 127 scanlines a frame, the fastest the velocity goes, down and back up
// across the ring's wraps: no frame shows a row that is not the canvas's,
// and no frame copies more than the 9 rows that came into range.
TEST(RingView, TheCopiesKeepUpAtTheFastestVelocity) {
  viewer_test::ScrollRig rig;
  ansi::Settings settings;
  settings.rowLimit = ansi::kAllRows;
  rig.art.folder.write("NUM.ANS", test_support::numberedRows(3000));
  rig.art.clearVideoMemory();
  ansi::drawDeclaredArt(rig.art.pc, rig.art.reader, "NUM.ANS", settings);
  ASSERT_TRUE(rig.art.canvas.extended());
  ScreenHost host(rig.host);
  rig.art.pc.setHost(&host);
  std::vector<uint32_t> origins;
  for (uint32_t i = 0; i <= 200; ++i) origins.push_back(i * 127);
  for (uint32_t i = 200; i-- > 0;) origins.push_back(i * 127);
  // The frame that shows an origin is the next one scanned out after its
  // call returns (the start address is latched in the retrace it waits for).
  std::vector<std::size_t> frameOfCall;
  for (const uint32_t origin : origins) {
    rig.recording.transcript.push_back("frame");
    rig.scroller.setDisplayOrigin(origin);
    frameOfCall.push_back(host.frames.size());
  }
  rig.recording.transcript.push_back("frame");
  rig.scroller.setDisplayOrigin(0);  // the last one's frame scans out meanwhile
  rig.art.pc.setHost(&rig.host);

  for (std::size_t i = 0; i < origins.size(); ++i) {
    ASSERT_LT(frameOfCall[i], host.frames.size());
    const Shown& shown = host.frames[frameOfCall[i]];
    SCOPED_TRACE("origin " + std::to_string(origins[i]));
    ASSERT_EQ(shown.firstRow, static_cast<int>(origins[i] / 16) + 1);
    ASSERT_TRUE(shown.consecutive);
  }
  // Cells moved into text memory per frame, after the first.
  std::vector<int> moved;
  for (const std::string& line : rig.recording.transcript) {
    if (line == "frame") {
      moved.push_back(0);
      continue;
    }
    unsigned cells = 0;
    const std::size_t at = line.find("->text ");
    if (at != std::string::npos && !moved.empty() &&
        std::sscanf(line.c_str() + line.find(" x", at), " x%u", &cells) == 1) {
      moved.back() += static_cast<int>(cells);
    }
  }
  ASSERT_EQ(moved.size(), origins.size() + 1);
  moved.pop_back();  // the jump back to 0
  for (std::size_t i = 1; i < moved.size(); ++i) EXPECT_LE(moved[i], 9 * 80) << "frame " << i;
}

// Wide art in extended memory: rows 160 cells apart in the ring, panned
// sideways while it scrolls at the fastest velocity across the wraps. Every
// cell of every frame is the canvas's cell under it.
TEST(RingView, WideArtScrollsAndPansThroughTheRingAtItsPitch) {
  viewer_test::ScrollRig rig;
  ansi::Settings settings;
  settings.rowLimit = ansi::kAllRows;
  constexpr int kColumns = 160;
  constexpr int kRows = 1000;
  const auto pattern = [](int column, int row) {
    return test_support::WideCell{static_cast<uint8_t>('A' + (column + row) % 26), row / 7 % 15 + 1};
  };
  rig.art.folder.write("WIDE.ANS", test_support::wideArt(kColumns, kRows, pattern));
  rig.art.clearVideoMemory();
  rig.scroller.showCanvasRows();
  const ansi::DrawnArt drawn = ansi::drawDeclaredArt(rig.art.pc, rig.art.reader, "WIDE.ANS", settings);
  ASSERT_EQ(rig.art.canvas.rowPitch(), kColumns);
  ASSERT_TRUE(rig.art.canvas.extended()) << rig.art.canvas.rowLimit() << " " << drawn.rowsShown;
  rig.scroller.showCanvasRows();
  std::vector<uint8_t> canvas(std::size_t{kRows} * kColumns * 2);
  rig.art.canvas.copyCells(0, canvas);

  struct Frame {
    std::vector<uint8_t> codes;  // the rows scanned out (25, or 26 with a row in part), 80 cells each
  };
  class CellHost final : public platform::emulated::Host {
   public:
    void frameScannedOut(platform::emulated::EmulatedPc& pc, const platform::emulated::ScannedFrame& frame) override {
      platform::emulated::scanText(frame, pc.textMemory(), scan_);
      std::vector<uint8_t> codes;
      for (std::size_t r = 0; r < 26 && r < scan_.rows(); ++r) {
        for (const platform::emulated::ScanCell& cell : scan_.row(r).first(80)) codes.push_back(cell.code);
      }
      frames.push_back({codes});
    }
    std::vector<Frame> frames;

   private:
    platform::emulated::TextScan scan_;
  } host;
  rig.art.pc.setHost(&host);
  struct Call {
    uint32_t origin;
    uint16_t horizontal;
    std::size_t frame;
  };
  std::vector<Call> calls;
  for (uint32_t i = 0; i < 120; ++i) {
    const Call call{i * 127, static_cast<uint16_t>(i * 6 % (80 * 9)), 0};
    rig.scroller.setDisplayOrigin(call.origin, call.horizontal);
    calls.push_back({call.origin, call.horizontal, host.frames.size()});
  }
  rig.scroller.setDisplayOrigin(0);
  rig.art.pc.setHost(&rig.host);

  for (const Call& call : calls) {
    SCOPED_TRACE("origin " + std::to_string(call.origin) + " horizontal " + std::to_string(call.horizontal));
    ASSERT_LT(call.frame, host.frames.size());
    const std::vector<uint8_t>& codes = host.frames[call.frame].codes;
    ASSERT_GE(codes.size(), 25u * 80);
    const std::size_t top = call.origin / 16;
    const std::size_t left = call.horizontal / 9;
    for (std::size_t r = 0; r < codes.size() / 80; ++r) {
      for (std::size_t c = 0; c < 80; ++c) {
        const std::size_t cell = (top + r) * kColumns + left + c;
        ASSERT_EQ(codes[r * 80 + c], canvas[cell * 2]) << "row " << top + r + 1 << " column " << left + c + 1;
      }
    }
  }
}

}  // namespace
