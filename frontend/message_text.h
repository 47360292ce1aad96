// Messages for the user on standard error, which is most often a terminal:
// a name in a message (a file, an art pack's member, an argument, an output
// as the user gave it) may hold any byte, and a terminal acts on control
// bytes (ESC starts a sequence that can clear the screen, set the title or
// the clipboard; a newline starts what looks like another message). Every
// message goes out through messageText, which shows such bytes as escapes.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace frontend {

// `text` with nothing a terminal would act on: the C0 controls, DEL and the
// C1 controls (a byte 80h-9Fh, or U+0080-U+009F in UTF-8) and any byte that
// is not part of valid UTF-8 shown as escapes (\n, \r, \t, \x1b, \u009b),
// everything else kept as it is. A backslash stays as it is (DOS paths are
// full of them), so that a text already escaped comes out the same.
std::string messageText(std::string_view text);

// "PROGRAM: MESSAGE" and a newline on `out`, the message as messageText
// shows it.
void writeMessage(std::ostream& out, std::string_view program, std::string_view message);

}  // namespace frontend
