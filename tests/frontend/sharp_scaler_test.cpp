/*
 * Checks that the scaler keeps pixels sharp at several window sizes, respects a row pitch, and can
 * redraw part of a window without the result differing from a full redraw. The first tests scale a
 * striped image directly. The later ones turn text memory and a ScannedFrame into a TextScan,
 * compare it with the previous scan through changedLines, and let the scaler pull lines from a
 * LineComposer. That only works if the window already holds the picture of the previous scan, so
 * scan and window must advance together.
 */
#include "frontend/sharp_scaler.h"
#include "platform/pc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using frontend::SharpScaler;
using platform::emulated::FrameImage;

// A frame whose source row y is the grey level y % 2 * 255 in every pixel:
// alternate black and white lines, the hardest case for a scaler.
FrameImage stripes() {
  FrameImage image;
  image.pixels.assign(FrameImage::kWidth * FrameImage::kHeight, 0);
  for (int y = 0; y < FrameImage::kHeight; ++y) {
    // Odd rows are white, so row 1 is the first white one; the pitch test below reads that row.
    const uint32_t grey = (y % 2) ? 0xFFFFFFu : 0;
    for (int x = 0; x < FrameImage::kWidth; ++x) image.pixels[y * FrameImage::kWidth + x] = grey;
  }
  return image;
}

TEST(SharpScaler, WholeMultiplesRepeatPixelsAndOtherSizesBlendOnlyNeighbours) {
  struct Case {
    std::string name;
    int width;
    int height;
    // Row boundaries give the limit of 400: a stretched row may turn grey where it straddles one
    // of the 399 boundaries between source rows, and each boundary falls within one output row. At
    // height 1080 that leaves at least 680 rows pure black or white, which plain smoothing over
    // the whole height would not. At whole multiples no row straddles a boundary, hence 0.
    int blendedRowsAtMost;  // rows that are neither black nor white
  };
  const std::vector<Case> cases = {
      {"the frame's own size", 720, 400, 0},
      {"twice", 1440, 800, 0},
      {"4:3 at 720x540", 720, 540, 400},
      {"4:3 at 1440x1080", 1440, 1080, 400},
  };
  const FrameImage image = stripes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frontend::SharpScaler scaler;
    scaler.resize(c.width, c.height);
    ASSERT_EQ(scaler.width(), c.width);
    ASSERT_EQ(scaler.height(), c.height);
    // The filler is not a grey, its three bytes being 12, 34 and 56 in hex, so a row the scaler
    // never wrote fails the channel comparison below.
    std::vector<uint32_t> out(static_cast<std::size_t>(c.width) * c.height, 0x123456);
    scaler.scale(image, out);
    int blended = 0;
    int whiteRows = 0;
    for (int y = 0; y < c.height; ++y) {
      const uint32_t first = out[static_cast<std::size_t>(y) * c.width];
      // Source rows are uniform, so blending sideways cannot change a pixel; any difference along
      // a row means that source rows were mixed unevenly.
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(out[static_cast<std::size_t>(y) * c.width + x], first) << y;
      // A grey pixel: the same level in all three channels.
      ASSERT_EQ(first & 0xFF, (first >> 8) & 0xFF);
      ASSERT_EQ(first & 0xFF, (first >> 16) & 0xFF);
      if (first != 0 && first != 0xFFFFFF) ++blended;
      if (first == 0xFFFFFF) ++whiteRows;
    }
    EXPECT_LE(blended, c.blendedRowsAtMost);
    // Guards against an all-black result, which has no blended rows and would pass the limit
    // above.
    EXPECT_GT(whiteRows, 0);
  }
}

TEST(SharpScaler, APitchWiderThanTheRowLeavesTheGapAlone) {
  frontend::SharpScaler scaler;
  scaler.resize(720, 400);
  const FrameImage image = stripes();
  // The pitch counts pixels, not bytes. Row 1 starts at element 800, its last pixel is 1519, and
  // elements 1520 to 1599 are the gap that must keep the filler.
  const std::size_t pitch = 800;
  std::vector<uint32_t> out(pitch * 400, 0xABCDEF);
  scaler.scale(image, out, pitch);
  EXPECT_EQ(out[1 * pitch + 0], 0xFFFFFFu);
  EXPECT_EQ(out[1 * pitch + 719], 0xFFFFFFu);
  EXPECT_EQ(out[1 * pitch + 720], 0xABCDEFu);
}

namespace incremental {

using platform::emulated::changedLines;
using platform::emulated::composeFrame;
using platform::emulated::LineComposer;
using platform::emulated::ScannedFrame;
using platform::emulated::scanText;
using platform::emulated::TextScan;

// Text memory with something in every cell: blinking cells, line-drawing
// characters (their ninth dot), every colour.
std::vector<uint8_t> busyTextMemory() {
  std::vector<uint8_t> memory(platform::kTextMemoryBytes, 0);
  // Two bytes a cell, the character first and then its attribute. The 60 rows of 80 cells reach
  // past the first screen, so scrolling brings in more text instead of blank memory.
  for (std::size_t cell = 0; cell < 80 * 60; ++cell) {
    memory[cell * 2] = static_cast<uint8_t>(cell % 7 == 0 ? 0xC4 : 'A' + cell % 26);
    // As 37 is odd, 256 cells in a row take all 256 attribute values: 0, 37, 74 and so on,
    // wrapping at 256.
    memory[cell * 2 + 1] = static_cast<uint8_t>(cell * 37 % 256);
  }
  return memory;
}

ScannedFrame firstFrame() {
  ScannedFrame frame;
  frame.palette = platform::emulated::defaultTextDac();
  // Colour 0 is held once per picture line, with separate lists for the border lines above and
  // below. Filling them all from palette entry 0 starts the test without raster bars.
  frame.dac0.fill(frame.palette[0]);
  frame.dac0Above.fill(frame.palette[0]);
  frame.dac0Below.fill(frame.palette[0]);
  frame.cursorVisible = true;
  // Row 5, column 7, counted in cells from zero; indexes into the text memory are twice the cell
  // number.
  frame.cursorAddress = 5 * 80 + 7;
  frame.cursorStart = 13;
  frame.cursorEnd = 14;
  frame.overscanColour = 0;
  return frame;
}

// The window's pixels drawn from each frame only where changedLines says
// the picture changed are the pixels of the whole frame scaled afresh,
// frame after frame, whatever changed between them.
TEST(SharpScalerRedrawingChangedLines, GivesTheWholeFrameEveryTime) {
  struct Step {
    const char* name;
    // The changes pile up on one frame and one memory, so the order of the steps matters: a step
    // may undo or build on an earlier one, and moving one alters what the later ones test.
    void (*change)(ScannedFrame&, std::vector<uint8_t>&);
    bool nothingChanges = false;
  };
  const std::vector<Step> steps = {
      {"the same frame again", [](ScannedFrame&, std::vector<uint8_t>&) {}, true},
      {"a band of colour 0 (raster bars)",
       [](ScannedFrame& f, std::vector<uint8_t>&) {
         for (std::size_t line = 100; line < 140; ++line) f.dac0[line] = {static_cast<uint8_t>(line % 64), 0, 20};
       }},
      {"the band moves down",
       [](ScannedFrame& f, std::vector<uint8_t>&) {
         for (std::size_t line = 100; line < 110; ++line) f.dac0[line] = f.palette[0];
         for (std::size_t line = 140; line < 150; ++line) f.dac0[line] = {63, 63, 0};
       }},
      {"colour 0 on the border lines",
       [](ScannedFrame& f, std::vector<uint8_t>&) {
         f.dac0Above[3] = {10, 0, 0};
       }},
      {"one cell's character", [](ScannedFrame&, std::vector<uint8_t>& m) { m[(12 * 80 + 40) * 2] = 0xDB; }},
      {"one cell's attribute", [](ScannedFrame&, std::vector<uint8_t>& m) { m[(24 * 80 + 79) * 2 + 1] ^= 0x11; }},
      {"the blink phase", [](ScannedFrame& f, std::vector<uint8_t>&) { f.blinkPhaseOn = false; }},
      {"the cursor phase", [](ScannedFrame& f, std::vector<uint8_t>&) { f.cursorPhaseOn = false; }},
      {"the cursor moves and shows",
       [](ScannedFrame& f, std::vector<uint8_t>&) {
         // The phase comes back on together with the move; otherwise the cursor would stay hidden
         // and its new place would not be exercised.
         f.cursorPhaseOn = true;
         f.cursorAddress = 20 * 80;
       }},
      {"a scan line of smooth scrolling", [](ScannedFrame& f, std::vector<uint8_t>&) { f.presetRowScan = 1; }},
      {"a row of scrolling",
       [](ScannedFrame& f, std::vector<uint8_t>&) {
         f.presetRowScan = 0;
         f.startAddress = 80;
       }},
      {"pixel panning", [](ScannedFrame& f, std::vector<uint8_t>&) { f.horizontalPanning = 3; }},
      {"a palette register", [](ScannedFrame& f, std::vector<uint8_t>&) { f.paletteRegisters[1] = 0x3F; }},
      {"a DAC entry other than 0",
       [](ScannedFrame& f, std::vector<uint8_t>&) {
         f.palette[7] = {0, 63, 0};
       }},
      {"the border colour", [](ScannedFrame& f, std::vector<uint8_t>&) { f.overscanColour = 4; }},
      {"blink off (16 backgrounds)", [](ScannedFrame& f, std::vector<uint8_t>&) { f.attributeModeControl = 0x04; }},
      {"a scan line of smooth scrolling again", [](ScannedFrame& f, std::vector<uint8_t>&) { f.presetRowScan = 2; }},
      {"back to the top, where a cell changed while it was off screen",
       [](ScannedFrame& f, std::vector<uint8_t>& m) {
         f.presetRowScan = 0;
         f.startAddress = 0;
         // Cell 3 lies before address 80, so it was out of view while the start address was 80.
         // Lines the composer kept from before the scroll no longer match this cell and must not
         // be reused.
         m[3 * 2] = 0xB1;
       }},
      {"bars over scrolled text",
       [](ScannedFrame& f, std::vector<uint8_t>&) {
         f.presetRowScan = 5;
         for (std::size_t line = 0; line < 400; line += 3) f.dac0[line] = {0, static_cast<uint8_t>(line % 64), 0};
       }},
      {"the bars gone, the text where it was",
       [](ScannedFrame& f, std::vector<uint8_t>&) { f.dac0.fill(f.palette[0]); }},
  };
  struct Size {
    int width, height;
  };
  // 4:3 with the border, the frame's own size, twice its size.
  for (const Size size : {Size{738, 560}, Size{738, 415}, Size{1476, 830}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    std::vector<uint8_t> memory = busyTextMemory();
    ScannedFrame frame = firstFrame();
    // Holds the scan whose picture is in the window at the moment; changedLines compares each new
    // scan with it.
    TextScan drawn;
    scanText(frame, memory, drawn);
    FrameImage image;
    composeFrame(drawn, image, true);
    SharpScaler scaler;
    // The source size is passed explicitly because the composed image includes the border and is
    // larger than the 720x400 text picture.
    scaler.resize(size.width, size.height, image.width, image.height);
    std::vector<uint32_t> window(static_cast<std::size_t>(size.width) * size.height, 0x123456);
    // Fills the whole window once. The steps below write only changed rows, so any row left as
    // filler here would never be repaired.
    scaler.scale(image, window);
    // One composer for every frame, keeping the lines it composed.
    LineComposer composer(true);

    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      step.change(frame, memory);
      TextScan scan;
      scanText(frame, memory, scan);
      std::vector<uint8_t> changed;
      changedLines(scan, drawn, true, changed);
      FrameImage geometry;
      composer.start(scan, true, geometry);
      // The composer must have been started on this scan, since the scaler gets its lines from it
      // and never sees the scan itself. The window has no gap between rows, which a pitch of 0
      // stands for.
      const SharpScaler::Rows rows = scaler.scale(composer, window, 0, changed);

      composeFrame(scan, image, true);
      std::vector<uint32_t> whole(window.size(), 0);
      // The reference picture: the same frame composed whole and scaled without a list of changed
      // lines, into a buffer that owes nothing to earlier steps.
      scaler.scale(image, whole);
      ASSERT_EQ(window, whole);
      if (step.nothingChanges) {
        // The returned rows run from first up to but not including end, so equal values mean that
        // nothing was redrawn.
        EXPECT_EQ(rows.end, rows.first);
      } else {
        EXPECT_LT(rows.first, rows.end);
      }
      // Must come after the redraw, so that the next step is compared with what the window now
      // shows.
      drawn = scan;
    }
  }
}

// Lines whose colour 0 is the only change are the only ones redrawn.
TEST(SharpScalerRedrawingChangedLines, OnlyTheLinesOfABandOfColourZeroAreRedrawn) {
  const std::vector<uint8_t> memory = busyTextMemory();
  ScannedFrame frame = firstFrame();
  TextScan before;
  scanText(frame, memory, before);
  for (std::size_t line = 200; line < 210; ++line) frame.dac0[line] = {63, 0, 0};
  TextScan after;
  scanText(frame, memory, after);
  std::vector<uint8_t> changed;
  changedLines(after, before, true, changed);
  const auto top = static_cast<std::size_t>(platform::emulated::borderSize(9).top);
  ASSERT_EQ(changed.size(), top + 400 + platform::emulated::borderSize(9).bottom);
  for (std::size_t y = 0; y < changed.size(); ++y) {
    // Exactly the ten entries from top + 200 to top + 209 may be 1. Marking too many lines would
    // still give a correct picture in the test above, so only this check catches it.
    EXPECT_EQ(changed[y], y >= top + 200 && y < top + 210 ? 1 : 0) << y;
  }
}

}  // namespace incremental

}  // namespace
