// The window and terminal title for what the program shows: in the view
// "FILE.ANS - Title by Author (Group) - viewer" (the file's name without its
// folder, and only the SAUCE fields that are present), in the browser
// "C:\ART - viewer", else the program's name. The program's text is code
// page 437; the title is UTF-8 with every byte shown as the glyph the VGA
// draws for it (ESC as its arrow, BEL as its dot), so that no byte of an art
// file can end or extend a terminal's title sequence.
#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"

namespace frontend {

std::string titleFor(const platform::HostShowing& showing, std::string_view programName);

// A code page 437 text of the program's (a hint for standard error) in
// UTF-8, without its control codes and the blanks left at either end.
std::string utf8FromCp437(std::string_view cp437);

}  // namespace frontend
