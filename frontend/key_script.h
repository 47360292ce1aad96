// The headless key script: keys typed at frame times.
//
// A script is a list of whitespace-separated tokens. "@N" sets the script
// time to frame N, "+N" moves it on by N frames, and every other token is a
// key typed at the current script time: a name that keyFromName knows (Esc,
// Enter, Up, F1, Shift, ...), "Ctrl-Break", or one printable character. Keys
// that share a frame are typed in script order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/emulated/pc/keys.h"

namespace frontend {

struct ScriptedKey {
  uint64_t frame = 0;
  bool ctrlBreak = false;  // Ctrl-Break has no KeyEvent of its own
  platform::emulated::KeyEvent key;
  std::string token;  // as written, for messages
};

struct KeyScriptError {
  std::string message;
};

// The keys of `script` in the order they are typed (by frame, then script
// order), or the first token that is neither a time nor a key.
std::variant<std::vector<ScriptedKey>, KeyScriptError> parseKeyScript(std::string_view script);

}  // namespace frontend
