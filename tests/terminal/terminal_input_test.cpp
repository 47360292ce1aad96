// The terminal's bytes to PC keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/terminal_input.h"
#include "platform/emulated/pc/keys.h"

namespace {

using frontend::TerminalInputDecoder;
using frontend::TerminalKey;

// Byte strings go into a terminal input decoder, and the keys it appends are compared, as text,
// with the expected ones. The clock is just a number of nanoseconds handed to feed and expire, so
// waits are played out without sleeping. The decoder holds back bytes that could begin a sequence
// until more bytes or expire settle them, so a test that ends on such bytes must call expire
// before it looks at the keys.
constexpr uint64_t kMs = 1'000'000;

// A name that is not known fails the test, but not fatally: an empty event takes its place, so the
// rest of the table is still built and compared.
TerminalKey key(const char* name) {
  const auto event = platform::emulated::keyFromName(name);
  EXPECT_TRUE(event.has_value()) << name;
  return TerminalKey{false, event.value_or(platform::emulated::KeyEvent{})};
}
// Builds a key from its numbers, with the extended flag off. Scan code 0 goes with a character
// given by its code alone, as é is by 0x82.
TerminalKey bios(uint8_t scan, uint16_t code) { return TerminalKey{false, {scan, false, code}}; }
const TerminalKey kBreak{true, {}};

// The whole string is one read at time 0. Expiring at exactly the timeout then releases an Esc
// left at the end, which would otherwise still be waiting.
std::vector<TerminalKey> decodeAll(const std::string& bytes) {
  TerminalInputDecoder decoder;
  std::vector<TerminalKey> keys;
  decoder.feed({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, 0, keys);
  decoder.expire(TerminalInputDecoder::kEscapeTimeoutNs, keys);
  return keys;
}

// Keys are compared as text so that a failure shows them: bios(0x1E, 0x1E01) becomes "1E/1E01 ",
// and an extended key has an e after its scan code.
std::string describe(const std::vector<TerminalKey>& keys) {
  std::string text;
  char buffer[32];
  for (const TerminalKey& k : keys) {
    std::snprintf(buffer, sizeof buffer, "%s%02X%s/%04X ", k.ctrlBreak ? "BREAK " : "", k.key.scanCode,
                  k.key.extended ? "e" : "", k.key.biosCode);
    text += buffer;
  }
  return text;
}

TEST(TerminalInputTest, ByteSequencesGiveTheirKeys) {
  struct Case {
    const char* name;
    // A std::string rather than a char pointer, because the last case starts with a NUL; built
    // with its length of 2, it keeps both bytes.
    std::string bytes;
    std::vector<TerminalKey> expected;
  };
  const std::vector<Case> cases = {
      {"letters and digits", "aZ7", {key("a"), key("Z"), key("7")}},
      {"space", " ", {key("Space")}},
      {"Enter is CR", "\r", {key("Enter")}},
      {"LF is Enter too", "\n", {key("Enter")}},
      {"Backspace as DEL", "\x7f", {key("Backspace")}},
      {"Backspace as BS", "\x08", {key("Backspace")}},
      {"Tab", "\t", {key("Tab")}},
      {"Ctrl-C is Ctrl-Break", "\x03", {kBreak}},
      {"Ctrl-A", "\x01", {bios(0x1E, 0x1E01)}},
      {"cursor keys CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {key("Up"), key("Down"), key("Right"), key("Left")}},
      {"cursor keys SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {key("Up"), key("Down"), key("Right"), key("Left")}},
      {"page keys", "\x1b[5~\x1b[6~", {key("PgUp"), key("PgDn")}},
      {"Home and End, every form",
       "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH\x1bOF\x1b[7~\x1b[8~",
       {key("Home"), key("End"), key("Home"), key("End"), key("Home"), key("End"), key("Home"), key("End")}},
      {"Ins and Del", "\x1b[2~\x1b[3~", {key("Ins"), key("Del")}},
      {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {key("F1"), key("F2"), key("F3"), key("F4")}},
      {"F1-F12 tilde",
       "\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
       {key("F1"), key("F5"), key("F6"), key("F10"), key("F11"), key("F12")}},
      {"Linux console F1 and F5", "\x1b[[A\x1b[[E", {key("F1"), key("F5")}},
      {"modifiers are ignored", "\x1b[1;5A\x1b[5;2~", {key("Up"), key("PgUp")}},
      {"Shift-Tab", "\x1b[Z", {bios(0x0F, 0x0F00)}},
      {"unknown sequences are dropped whole", "\x1b[99~\x1b[?1;2cx\x1b[I", {key("x")}},
      {"Esc Esc in one read", "\x1b\x1b", {key("Esc"), key("Esc")}},
      {"Esc before a letter", "\x1bq", {key("Esc"), key("q")}},
      {"a lone Esc at the end", "x\x1b", {key("x"), key("Esc")}},
      {"UTF-8 of a CP437 character", "\xc3\xa9", {bios(0, 0x82)}},  // é
      {"UTF-8 without a CP437 form", "\xe2\x82\xac", {}},           // €
      {"NUL and Ctrl-backslash type nothing", std::string("\0\x1c", 2), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TerminalKey> keys = decodeAll(c.bytes);
    EXPECT_EQ(describe(keys), describe(c.expected));
  }
}

TEST(TerminalInputTest, LoneEscWaitsForTheTimeout) {
  TerminalInputDecoder decoder;
  std::vector<TerminalKey> keys;
  const uint8_t esc = 0x1B;
  decoder.feed({&esc, 1}, 100 * kMs, keys);
  EXPECT_TRUE(keys.empty());
  ASSERT_TRUE(decoder.deadlineNs().has_value());
  EXPECT_EQ(*decoder.deadlineNs(), 100 * kMs + TerminalInputDecoder::kEscapeTimeoutNs);
  // The timeout is inclusive: one nanosecond short of the deadline the Esc still waits, at the
  // deadline it becomes a key.
  decoder.expire(100 * kMs + TerminalInputDecoder::kEscapeTimeoutNs - 1, keys);
  EXPECT_TRUE(keys.empty());
  decoder.expire(100 * kMs + TerminalInputDecoder::kEscapeTimeoutNs, keys);
  EXPECT_EQ(describe(keys), describe({key("Esc")}));
  EXPECT_FALSE(decoder.deadlineNs().has_value());
}

TEST(TerminalInputTest, SequencesSplitAcrossReadsStillDecode) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;  // 10 ms apart
    std::vector<TerminalKey> expected;
  };
  const std::vector<Case> cases = {
      {"ESC | [A", {"\x1b", "[A"}, {key("Up")}},
      {"ESC [ | 5~", {"\x1b[", "5~"}, {key("PgUp")}},
      {"ESC [ 1 | 5 | ~", {"\x1b[1", "5", "~"}, {key("F5")}},
      {"ESC O | P", {"\x1bO", "P"}, {key("F1")}},
      {"UTF-8 cut in two", {"\xc3", "\xa9"}, {bios(0, 0x82)}},
      {"a key, then a sequence's start", {"a\x1b", "[B"}, {key("a"), key("Down")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalInputDecoder decoder;
    std::vector<TerminalKey> keys;
    uint64_t now = 0;
    for (const std::string& read : c.reads) {
      decoder.feed({reinterpret_cast<const uint8_t*>(read.data()), read.size()}, now, keys);
      // The pause is checked before the next read. It has to stay under the timeout, or the bytes
      // held so far would come out as keys of their own.
      now += 10 * kMs;
      decoder.expire(now, keys);
    }
    EXPECT_EQ(describe(keys), describe(c.expected));
    EXPECT_FALSE(decoder.deadlineNs().has_value());
  }
}

TEST(TerminalInputTest, AnIncompleteSequenceGivesUpAfterTheTimeout) {
  // ESC [ and nothing more: the user pressed Esc and then [.
  TerminalInputDecoder decoder;
  std::vector<TerminalKey> keys;
  const std::string bytes = "\x1b[";
  decoder.feed({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, 0, keys);
  decoder.expire(TerminalInputDecoder::kEscapeTimeoutNs, keys);
  EXPECT_EQ(describe(keys), describe({key("Esc"), key("[")}));

  // A start that arrives later waits its own time, not the older one's.
  keys.clear();
  const std::string first = "\x1b[A\x1b";
  decoder.feed({reinterpret_cast<const uint8_t*>(first.data()), 3}, 0, keys);
  // The Esc arrives at 40 ms, so it has waited 20 ms at 60 ms and 50 ms at 90 ms. Counted from the
  // first read at 0, it would already be due at 60 ms. The keys are not cleared in between, so Up
  // stays in front of Esc.
  decoder.feed({reinterpret_cast<const uint8_t*>(first.data()) + 3, 1}, 40 * kMs, keys);
  decoder.expire(60 * kMs, keys);
  EXPECT_EQ(describe(keys), describe({key("Up")}));
  decoder.expire(90 * kMs, keys);
  EXPECT_EQ(describe(keys), describe({key("Up"), key("Esc")}));
}

}  // namespace
