/*
 * Makes any text fit for a single message line: valid UTF-8 passes through, while control
 * characters and bytes that are not UTF-8 become visible escapes. messageText takes one sequence
 * at a time from the front, as utf8Sequence measures it. writeMessage escapes both of its parts,
 * so the line feed it adds is the only one written.
 */
#include "frontend/message_text.h"

#include <cstdint>

namespace frontend {
namespace {

constexpr uint8_t kDelete = 0x7F;
constexpr uint32_t kFirstC1 = 0x80;
constexpr uint32_t kLastC1 = 0x9F;

void appendHex(std::string& out, const char* prefix, uint32_t value, int digits) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

// The length of the valid UTF-8 sequence at the start of `text` (1 to 4)
// and its code point; 0 when it is none (a stray continuation byte, an
// overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t utf8Sequence(std::string_view text, uint32_t& codePoint) {
  // Needs at least one byte; messageText's loop condition sees to that.
  const auto lead = static_cast<uint8_t>(text[0]);
  std::size_t length = 0;
  // The smallest code point that needs this length. The bytes C0 80 decode to 0, below 0x80, and
  // are refused as overlong.
  uint32_t least = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    least = 0x80;
    codePoint = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    least = 0x800;
    codePoint = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    least = 0x10000;
    codePoint = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (next & 0x3Fu);
  }
  if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string messageText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    uint32_t codePoint = 0;
    const std::size_t length = utf8Sequence(text, codePoint);
    if (length == 0) {
      // Drops one byte only, so that good text right after a bad byte survives: E2 followed by "A"
      // gives \xe2 and then A.
      appendHex(out, "\\x", static_cast<uint8_t>(text[0]), 2);
      text.remove_prefix(1);
      continue;
    }
    if (codePoint == '\n') {
      out += "\\n";
    } else if (codePoint == '\r') {
      out += "\\r";
    } else if (codePoint == '\t') {
      out += "\\t";
    } else if (codePoint < 0x20 || codePoint == kDelete) {
      appendHex(out, "\\x", codePoint, 2);
    } else if (codePoint >= kFirstC1 && codePoint <= kLastC1) {
      appendHex(out, "\\u", codePoint, 4);
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

void writeMessage(std::ostream& out, std::string_view program, std::string_view message) {
  out << messageText(program) << ": " << messageText(message) << '\n';
}

}  // namespace frontend
