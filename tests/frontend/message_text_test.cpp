// Names in messages: what a terminal would act on is shown as escapes,
// every other character as it is, and escaping twice changes nothing.
#include "frontend/message_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace frontend {
namespace {

TEST(MessageTextTest, ShowsWhatATerminalWouldActOnAsEscapes) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain ASCII and DOS paths", "C:\\ART\\X.ANS: no such file", "C:\\ART\\X.ANS: no such file"},
      {"OSC 52 with BEL", "\x1b]52;c;ZXZpbA==\x07", "\\x1b]52;c;ZXZpbA==\\x07"},
      {"OSC 0 with ST", "\x1b]0;title\x1b\\", "\\x1b]0;title\\x1b\\"},
      {"CSI 2J", "a\x1b[2Jb", "a\\x1b[2Jb"},
      {"newline, return, tab", "x\nviewer: forged\r\t", "x\\nviewer: forged\\r\\t"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
      {"C1 in UTF-8", "\xc2\x9b" "2J \xc2\x80 \xc2\x9f", "\\u009b2J \\u0080 \\u009f"},
      {"a raw C1 byte", "\x9b" "2J", "\\x9b2J"},
      {"UTF-8 kept", "caf\xc3\xa9 \xe2\x96\x91 \xf0\x9f\x8e\xa8 \xc2\xa0", "caf\xc3\xa9 \xe2\x96\x91 \xf0\x9f\x8e\xa8 \xc2\xa0"},
      {"a stray continuation byte", "a\x80z", "a\\x80z"},
      {"cut short", "a\xe2\x96", "a\\xe2\\x96"},
      {"overlong", "\xc0\xaf", "\\xc0\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"bytes of code page 437", "\xb0\xb1\xdb", "\\xb0\\xb1\\xdb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageText(c.text), c.shown);
    // Escapes are plain ASCII and a backslash is not escaped itself, so text that has already been
    // through passes unchanged.
    EXPECT_EQ(messageText(messageText(c.text)), c.shown);
  }
}

TEST(MessageTextTest, AMessageIsOneLineWhateverItNames) {
  std::ostringstream out;
  writeMessage(out, "viewer", "x\nviewer: forged: cannot write");
  // The newline in the name comes out as a backslash and an n; the only real one is the one that
  // writeMessage puts at the end.
  EXPECT_EQ(out.str(), "viewer: x\\nviewer: forged: cannot write\n");
}

}  // namespace
}  // namespace frontend
