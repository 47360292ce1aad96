/*
 * Turns the text of a key script into a list of timed keys. Tokens are read left to right against
 * a running frame time: a time token changes it, and a key token is stamped with it. The first bad
 * token ends the parse with an error and no keys.
 */
#include "frontend/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace frontend {
namespace {

// The tokens are views into `text`, which must outlive them. The casts matter because isspace() is
// undefined for negative char values.
std::vector<std::string_view> splitWhitespace(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // Trailing blanks leave an empty stretch here, which is no token.
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

// A decimal frame count; nothing for anything else (signs, blanks, overflow).
std::optional<uint64_t> parseFrameCount(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars() stops at the first non-digit without an error, so "12x" is caught by the end
  // check.
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

// For example "@5 a +3 b @2 c" yields c at frame 2, a at 5 and b at 8.
std::variant<std::vector<ScriptedKey>, KeyScriptError> parseKeyScript(std::string_view script) {
  std::vector<ScriptedKey> keys;
  uint64_t now = 0;
  for (const std::string_view token : splitWhitespace(script)) {
    // "@" and "+" alone are the characters themselves.
    if (token.size() > 1 && (token[0] == '@' || token[0] == '+')) {
      const std::optional<uint64_t> count = parseFrameCount(token.substr(1));
      if (!count) return KeyScriptError{"bad frame time \"" + std::string(token) + "\""};
      if (token[0] == '@') {
        now = *count;
      } else {
        // Tested before adding, since the unsigned sum would wrap round to an early frame.
        if (*count > std::numeric_limits<uint64_t>::max() - now) {
          return KeyScriptError{"frame time out of range at \"" + std::string(token) + "\""};
        }
        now += *count;
      }
      continue;
    }
    ScriptedKey key;
    key.frame = now;
    key.token = std::string(token);
    if (token == "Ctrl-Break") {
      key.ctrlBreak = true;
    } else if (const auto named = platform::emulated::keyFromName(token)) {
      key.key = *named;
    } else {
      return KeyScriptError{"unknown key \"" + std::string(token) + "\""};
    }
    keys.push_back(std::move(key));
  }
  // "@N" may go back in time; keys then still come out in frame order, and
  // in script order within a frame.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
  return keys;
}

}  // namespace frontend
