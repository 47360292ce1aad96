/*
 * Checks how colour changes act on a text attribute byte, in which bits 0-2 are the foreground,
 * bit 3 bright, bits 4-6 the background and bit 7 blink. Each table row gives a start value, the
 * change and the expected byte. One table feeds whole sequences of SGR codes through a single
 * object, so that later codes build on earlier ones; the other calls one setter at a time.
 */
#include "platform/attribute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ColourAttribute;

// Applies the codes of one ESC[...m in order, the way the interpreter does.
uint8_t applyCodes(uint8_t start, const std::vector<int16_t>& codes) {
  ColourAttribute a;
  a.currentAttribute = start;
  for (const int16_t code : codes) a.applySgrCode(code);
  return a.currentAttribute;
}

TEST(ColourAttribute, SgrSequences) {
  struct Case {
    std::string name;
    uint8_t start;
    std::vector<int16_t> codes;
    uint8_t expected;
  };
  // SGR numbers colours with red as 1 and blue as 4, the attribute byte the other way round, so 31
  // gives 4 and 44 gives 1. Bright yellow on blue runs 0x07, 0x0F, 0x0E, 0x1E. Reversing 0x8C
  // swaps foreground 4 with background 0, loses bright and keeps blink: 0xC0.
  const std::vector<Case> cases = {
      {"reset", 0x9E, {0}, 0x07},
      {"bright yellow on blue", 0x07, {1, 33, 44}, 0x1E},
      {"reset then bright", 0x4C, {0, 1}, 0x0F},
      {"bright then reset", 0x07, {1, 0}, 0x07},
      {"reverse of yellow on blue", 0x1E, {7}, 0x61},
      {"reverse keeps blink, drops bright", 0x8C, {7}, 0xC0},
      {"blink on", 0x07, {5}, 0x87},
      {"blink survives colours", 0x87, {31, 42, 1}, 0xAC},
      {"brown background, never bright", 0x07, {43}, 0x67},
      {"grey background, never bright", 0x07, {47}, 0x77},
      {"red keeps bright and background", 0x1F, {31}, 0x1C},
      {"unknown codes change nothing", 0x1E, {22, 25, 27, 39, 49, 90, 97, 100, 32767, -1}, 0x1E},
      {"each ANSI foreground", 0x00, {30, 31, 32, 33, 34, 35, 36, 37}, 0x07},
      {"blue foreground", 0x00, {34}, 0x01},
      {"cyan background", 0x00, {46}, 0x30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(applyCodes(c.start, c.codes), c.expected);
  }
}

TEST(ColourAttribute, Setters) {
  struct Case {
    std::string name;
    uint8_t start;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*operation)(ColourAttribute&);
    uint8_t expected;
  };
  // setForeground also decides bright and blink: 20 is 16 + 4, which gives blink and red, while 15
  // turns blink off. setBackground uses three bits, so 14 becomes 6, and leaves blink alone.
  const std::vector<Case> cases = {
      {"foreground 15 clears blink", 0x9E, [](ColourAttribute& a) { a.setForeground(15); }, 0x1F},
      {"foreground 20 is red with blink", 0x07, [](ColourAttribute& a) { a.setForeground(20); }, 0x84},
      {"foreground 4 keeps background", 0x17, [](ColourAttribute& a) { a.setForeground(4); }, 0x14},
      {"background 14 is brown", 0x0F, [](ColourAttribute& a) { a.setBackground(14); }, 0x6F},
      {"background keeps blink", 0x8F, [](ColourAttribute& a) { a.setBackground(1); }, 0x9F},
      {"bright off", 0x1F, [](ColourAttribute& a) { a.brightOff(); }, 0x17},
      {"bright on", 0x17, [](ColourAttribute& a) { a.brightOn(); }, 0x1F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColourAttribute a;
    a.currentAttribute = c.start;
    c.operation(a);
    EXPECT_EQ(a.currentAttribute, c.expected);
  }
}

}  // namespace
