/*
 * Runs key scripts through parseKeyScript and compares the timed keys that come out with tables of
 * literals. The parser returns a variant of a key list or an error; typed() turns the list into
 * Typed records, which compare by value and print themselves when an expectation fails. Scripts
 * that must be refused go to the parser directly.
 */
#include "frontend/key_script.h"

#include <gtest/gtest.h>

namespace frontend {
namespace {

struct Typed {
  uint64_t frame;
  std::string token;
  uint16_t biosCode;
  bool ctrlBreak;
  bool operator==(const Typed&) const = default;
};

// Goes back to decimal after the BIOS code, since std::hex stays set on the stream and would print
// the frame of the next record in hexadecimal.
std::ostream& operator<<(std::ostream& out, const Typed& t) {
  return out << "{" << t.frame << " " << t.token << " " << std::hex << t.biosCode << std::dec
             << (t.ctrlBreak ? " break" : "") << "}";
}

std::vector<Typed> typed(std::string_view script) {
  auto parsed = parseKeyScript(script);
  // The recorded failure matters for the cases that expect no keys: the empty list returned here
  // would otherwise pass for them.
  if (auto* error = std::get_if<KeyScriptError>(&parsed)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  std::vector<Typed> out;
  for (const ScriptedKey& key : std::get<std::vector<ScriptedKey>>(parsed)) {
    out.push_back({key.frame, key.token, key.key.biosCode, key.ctrlBreak});
  }
  return out;
}

TEST(KeyScriptTest, TimesAndKeys) {
  struct Case {
    const char* name;
    std::string_view input;
    std::vector<Typed> expected;
  };
  // A step with + counts from the last time set, so @10, +5 and +0 give frames 10, 15 and 15.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"only blanks", " \t\n ", {}},
      {"key at frame 0", "Esc", {{0, "Esc", 0x011B, false}}},
      {"absolute then relative",
       "@10 Down +5 Enter +0 Space",
       {{10, "Down", 0x5000, false}, {15, "Enter", 0x1C0D, false}, {15, "Space", 0x3920, false}}},
      {"same frame keeps order", "@3 b a", {{3, "b", 0x3062, false}, {3, "a", 0x1E61, false}}},
      {"going back sorts by frame, stable",
       "@20 x @5 y z",
       {{5, "y", 0x1579, false}, {5, "z", 0x2C7A, false}, {20, "x", 0x2D78, false}}},
      {"printable characters including @ and +",
       "@ + A 1",
       {{0, "@", 0x0340, false}, {0, "+", 0x0D2B, false}, {0, "A", 0x1E41, false}, {0, "1", 0x0231, false}}},
      {"Ctrl-Break and modifiers",
       "@2 Ctrl-Break Shift F12",
       {{2, "Ctrl-Break", 0, true}, {2, "Shift", 0, false}, {2, "F12", 0x8600, false}}},
      {"whitespace of any kind", "\t@1\nPgDn  +2\tPgUp", {{1, "PgDn", 0x5100, false}, {3, "PgUp", 0x4900, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(typed(c.input), c.expected);
  }
}

TEST(KeyScriptTest, BadTokensAreNamed) {
  // The last script sets the time to the largest uint64_t, so its +1 would overflow.
  for (const std::string_view bad : {"Escape", "@", "@1x", "+y", "@-1", "ctrl-c", "\xC3\xA4",
                                     "@99999999999999999999999", "Esc @18446744073709551615 +1"}) {
    SCOPED_TRACE(bad);
    auto parsed = parseKeyScript(bad);
    if (bad == "@") {  // "@" alone is the character
      EXPECT_TRUE(std::holds_alternative<std::vector<ScriptedKey>>(parsed));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<KeyScriptError>(parsed));
  }
}

}  // namespace
}  // namespace frontend
