/*
 * Checks the colour table as constructed, after buildRampTable, and after a single appendRamp from
 * a chosen position. The full build is tested twice: against hand-picked entries at ramp edges and
 * peaks, then against a formula that recomputes the 2001 entries one by one. Both building tests
 * also check fillPosition, where appendRamp starts writing and which it moves on by 128.
 */
#include "logoshow/ramp_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using logoshow::RampTable;
using logoshow::RgbTriple;

// Text form of a colour, so that a failed comparison prints the three channels as numbers.
std::string show(const RgbTriple& c) {
  return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ")";
}

TEST(RampTable, StartsBlackEverywhere) {
  const RampTable table;
  for (const RgbTriple& entry : table.entries) ASSERT_EQ(entry, (RgbTriple{0, 0, 0}));
  EXPECT_EQ(table.entries.size(), 2001U);
}

TEST(RampTable, BuiltTableHoldsSevenRampsThenBlack) {
  RampTable table;
  table.buildRampTable();
  EXPECT_EQ(table.fillPosition, 896);

  struct Case {
    int16_t index;
    RgbTriple expected;
  };
  // Ramps start at multiples of 128: 831 = 6 x 128 + 63 is the first of white's two peak entries,
  // and 895 its last, black again.
  const Case cases[] = {
      {0, {0, 0, 0}},     {1, {1, 0, 0}},     {63, {63, 0, 0}},    {64, {63, 0, 0}},    {65, {62, 0, 0}},
      {127, {0, 0, 0}},   {128, {0, 0, 0}},   {191, {0, 63, 0}},   {319, {0, 0, 63}},   {447, {63, 63, 0}},
      {575, {63, 0, 63}}, {703, {0, 63, 63}}, {831, {63, 63, 63}}, {832, {63, 63, 63}}, {895, {0, 0, 0}},
      {896, {0, 0, 0}},   {2000, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("entry " + std::to_string(c.index));
    EXPECT_EQ(show(table[c.index]), show(c.expected));
  }

  // Every entry follows the ramp rule: ramp e div 128 with its channels on,
  // level k or 127 - k; the stretch after the ramps stays black.
  for (int e = 0; e <= 2000; ++e) {
    const RgbTriple& entry = table[static_cast<int16_t>(e)];
    ASSERT_LE(entry.red, 63);
    ASSERT_LE(entry.green, 63);
    ASSERT_LE(entry.blue, 63);
    if (e >= 896) {
      ASSERT_EQ(entry, (RgbTriple{0, 0, 0})) << "entry " << e;
      continue;
    }
    const int ramp = e / 128 + 1;  // 1 red ... 7 white
    const int k = e % 128;
    // The peak lasts two entries: k = 63 gives 63, and k = 64 gives 127 - 64 = 63.
    const auto level = static_cast<uint8_t>(k <= 63 ? k : 127 - k);
    const bool red = ramp == 1 || ramp == 4 || ramp == 5 || ramp == 7;
    const bool green = ramp == 2 || ramp == 4 || ramp == 6 || ramp == 7;
    const bool blue = ramp == 3 || ramp == 5 || ramp == 6 || ramp == 7;
    const RgbTriple expected{static_cast<uint8_t>(red ? level : 0), static_cast<uint8_t>(green ? level : 0),
                             static_cast<uint8_t>(blue ? level : 0)};
    ASSERT_EQ(show(entry), show(expected)) << "entry " << e;
  }
}

TEST(RampTable, AppendRampTakesAnyNonZeroFlagAsOnAndWritesEveryChannel) {
  RampTable table;
  // The non-black filler shows which entries the ramp wrote, and that green, switched off, is set
  // to 0 rather than left at 9.
  for (RgbTriple& entry : table.entries) entry = {9, 9, 9};
  table.fillPosition = 10;
  table.appendRamp(0xFF, 0, 2);
  EXPECT_EQ(table.fillPosition, 138);
  EXPECT_EQ(show(table[9]), show({9, 9, 9}));  // before the fill position: untouched
  EXPECT_EQ(show(table[10]), show({0, 0, 0}));
  EXPECT_EQ(show(table[10 + 63]), show({63, 0, 63}));
  EXPECT_EQ(show(table[10 + 64]), show({63, 0, 63}));
  // Offset 100 is on the way down: 127 - 100 = 27.
  EXPECT_EQ(show(table[10 + 100]), show({27, 0, 27}));
  EXPECT_EQ(show(table[137]), show({0, 0, 0}));
  EXPECT_EQ(show(table[138]), show({9, 9, 9}));  // after the ramp: untouched
}

}  // namespace
