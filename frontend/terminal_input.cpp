#include "frontend/terminal_input.h"

#include <string_view>

#include "frontend/terminal_glyphs.h"
#include "platform/emulated/pc/keys.h"

namespace frontend {
namespace {

using platform::emulated::KeyEvent;

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCtrlC = 0x03;
constexpr std::size_t kMaxSequence = 32;  // longer "sequences" are noise

std::optional<TerminalKey> named(std::string_view name) {
  if (auto key = platform::emulated::keyFromName(name)) return TerminalKey{false, *key};
  return std::nullopt;
}

// Ctrl with a letter: the letter's scan code and the control code as the
// character, as the BIOS reports it.
std::optional<TerminalKey> ctrlLetter(uint8_t code) {
  const auto letter = platform::emulated::keyForCharacter(static_cast<char>('a' + code - 1));
  if (!letter) return std::nullopt;
  return TerminalKey{false, KeyEvent{letter->scanCode, false, static_cast<uint16_t>(letter->scanCode << 8 | code)}};
}

// The key of ESC [ n ~.
std::optional<TerminalKey> tildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return named("Home");
    case 2: return named("Ins");
    case 3: return named("Del");
    case 4:
    case 8: return named("End");
    case 5: return named("PgUp");
    case 6: return named("PgDn");
    case 11: return named("F1");
    case 12: return named("F2");
    case 13: return named("F3");
    case 14: return named("F4");
    case 15: return named("F5");
    case 17: return named("F6");
    case 18: return named("F7");
    case 19: return named("F8");
    case 20: return named("F9");
    case 21: return named("F10");
    case 23: return named("F11");
    case 24: return named("F12");
    default: return std::nullopt;
  }
}

// The key of a final byte that means the same after CSI and SS3.
std::optional<TerminalKey> finalKey(uint8_t final) {
  switch (final) {
    case 'A': return named("Up");
    case 'B': return named("Down");
    case 'C': return named("Right");
    case 'D': return named("Left");
    case 'H': return named("Home");
    case 'F': return named("End");
    case 'P': return named("F1");
    case 'Q': return named("F2");
    case 'R': return named("F3");
    case 'S': return named("F4");
    default: return std::nullopt;
  }
}

struct Step {
  std::size_t consumed = 0;  // 0: the bytes so far are the start of something
  std::optional<TerminalKey> key;
};

// ESC [ or ESC O and what follows: parameter bytes 30h-3Fh, intermediate
// bytes 20h-2Fh, one final byte 40h-7Eh.
Step controlSequence(std::span<const uint8_t> p) {
  const bool ss3 = p[1] == 'O';
  std::size_t i = 2;
  // The Linux console's F1-F5: ESC [ [ A-E.
  if (!ss3 && p.size() > 2 && p[2] == '[') {
    if (p.size() < 4) return {};
    if (p[3] >= 'A' && p[3] <= 'E') {
      static constexpr std::string_view kKeys[] = {"F1", "F2", "F3", "F4", "F5"};
      return {4, named(kKeys[p[3] - 'A'])};
    }
    return {4, std::nullopt};
  }
  int first = -1;  // the first numeric parameter, -1 when none
  int value = 0;
  bool inFirst = true;
  for (; i < p.size(); ++i) {
    const uint8_t b = p[i];
    if (b >= '0' && b <= '9') {
      if (inFirst) value = value * 10 + (b - '0');
      if (inFirst && value > 9999) value = 9999;
      if (inFirst) first = value;
      continue;
    }
    if (b == ';') {
      inFirst = false;
      continue;
    }
    if (b >= 0x20 && b <= 0x3F) continue;  // other parameter and intermediate bytes
    if (b >= 0x40 && b <= 0x7E) {
      const std::size_t length = i + 1;
      if (ss3) return {length, b == 'M' ? named("Enter") : finalKey(b)};
      if (b == '~') return {length, tildeKey(first)};
      if (b == 'Z') {  // Shift-Tab
        return {length, TerminalKey{false, KeyEvent{0x0F, false, 0x0F00}}};
      }
      return {length, finalKey(b)};
    }
    // Not part of a sequence: drop what came before it.
    return {i, std::nullopt};
  }
  if (p.size() >= kMaxSequence) return {p.size(), std::nullopt};
  return {};
}

// One UTF-8 character; those that CP437 holds type their code with no scan
// code, as Alt and the keypad do.
Step utf8Character(std::span<const uint8_t> p) {
  const uint8_t lead = p[0];
  std::size_t length = 0;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return {1, std::nullopt};  // a stray continuation or invalid byte
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= p.size()) return {};
    if ((p[i] & 0xC0) != 0x80) return {i, std::nullopt};
    c = c << 6 | (p[i] & 0x3F);
  }
  const auto code = cp437ForUnicode(c);
  if (!code || *code < 0x80) return {length, std::nullopt};
  return {length, TerminalKey{false, KeyEvent{0, false, *code}}};
}

Step decodeOne(std::span<const uint8_t> p) {
  const uint8_t b = p[0];
  if (b == kEsc) {
    if (p.size() < 2) return {};
    if (p[1] == '[' || p[1] == 'O') return controlSequence(p);
    // ESC before anything else (another ESC, or a key with Alt held in
    // terminals that send Alt that way) is the Esc key; the rest follows.
    return {1, named("Esc")};
  }
  if (b == kCtrlC) return {1, TerminalKey{true, {}}};
  if (b == '\r' || b == '\n') return {1, named("Enter")};
  if (b == 0x7F || b == 0x08) return {1, named("Backspace")};
  if (b == '\t') return {1, named("Tab")};
  if (b >= 0x20 && b < 0x7F) {
    const auto key = platform::emulated::keyForCharacter(static_cast<char>(b));
    return {1, key ? std::optional<TerminalKey>(TerminalKey{false, *key}) : std::nullopt};
  }
  if (b >= 0x01 && b <= 0x1A) return {1, ctrlLetter(b)};
  if (b >= 0x80) return utf8Character(p);
  return {1, std::nullopt};  // NUL, Ctrl-\ and the like
}

}  // namespace

void TerminalInputDecoder::feed(std::span<const uint8_t> bytes, uint64_t nowNs, std::vector<TerminalKey>& out) {
  if (bytes.empty()) return;
  const std::size_t waiting = pending_.size();
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  // Bytes left over from this read wait from now; an older start keeps its time.
  if (decode(out, false) >= waiting) pendingSinceNs_ = nowNs;
}

void TerminalInputDecoder::expire(uint64_t nowNs, std::vector<TerminalKey>& out) {
  if (pending_.empty() || nowNs - pendingSinceNs_ < kEscapeTimeoutNs) return;
  decode(out, true);
  pendingSinceNs_ = nowNs;  // what is left starts its own wait
}

std::optional<uint64_t> TerminalInputDecoder::deadlineNs() const {
  if (pending_.empty()) return std::nullopt;
  return pendingSinceNs_ + kEscapeTimeoutNs;
}

std::size_t TerminalInputDecoder::decode(std::vector<TerminalKey>& out, bool force) {
  std::size_t at = 0;
  while (at < pending_.size()) {
    const std::span<const uint8_t> rest(pending_.data() + at, pending_.size() - at);
    Step step = decodeOne(rest);
    if (step.consumed == 0) {
      if (!force) break;
      // Out of time: an ESC stands alone, a cut UTF-8 byte is dropped.
      step = {1, rest[0] == kEsc ? named("Esc") : std::nullopt};
      force = false;  // only the oldest incomplete start has run out
    }
    if (step.key) out.push_back(*step.key);
    at += step.consumed;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
  return at;
}

}  // namespace frontend
