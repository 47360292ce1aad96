// Keys from a terminal in raw mode: the bytes an xterm-like terminal sends,
// decoded into PC keys.
//
// Printable ASCII types its key; CR and LF are Enter, 7Fh and 08h
// Backspace, 09h Tab, 03h (Ctrl-C) Ctrl-Break, the other control bytes
// Ctrl with a letter. Escape sequences: CSI (ESC [) and SS3 (ESC O) forms of
// the cursor keys, Home and End, the ESC [ n ~ forms of Ins, Del, Home, End,
// PgUp, PgDn and F1-F12, ESC O P-S and the Linux console's ESC [ [ A-E for
// the first function keys, ESC [ Z for Shift-Tab; modifier parameters are
// ignored and unknown sequences dropped whole. UTF-8 characters that code
// page 437 has type that character the way Alt and the keypad would.
//
// An ESC alone is the Esc key. A terminal sends a sequence in one burst, so
// an ESC whose sequence has not completed within `kEscapeTimeoutNs` is
// taken as Esc by itself and the bytes after it as keys of their own; a
// sequence split across reads inside that time still decodes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/emulated/pc/keyboard.h"

namespace frontend {

struct TerminalKey {
  bool ctrlBreak = false;            // Ctrl-C: EmulatedPc::pressCtrlBreak
  platform::emulated::KeyEvent key;  // otherwise the key to type

  friend bool operator==(const TerminalKey& a, const TerminalKey& b) {
    return a.ctrlBreak == b.ctrlBreak && a.key.scanCode == b.key.scanCode && a.key.extended == b.key.extended &&
           a.key.biosCode == b.key.biosCode;
  }
};

class TerminalInputDecoder {
 public:
  static constexpr uint64_t kEscapeTimeoutNs = 50'000'000;

  // Bytes read at `nowNs` (any monotonic clock); completed keys go to `out`.
  void feed(std::span<const uint8_t> bytes, uint64_t nowNs, std::vector<TerminalKey>& out);
  // Gives up on an incomplete sequence once its time is over: the ESC is
  // the Esc key and what followed it is decoded afresh.
  void expire(uint64_t nowNs, std::vector<TerminalKey>& out);
  // When `expire` has something to decide; nothing while no bytes wait.
  std::optional<uint64_t> deadlineNs() const;

 private:
  // Decodes what can be decoded; returns the bytes consumed.
  std::size_t decode(std::vector<TerminalKey>& out, bool force);

  std::vector<uint8_t> pending_;
  uint64_t pendingSinceNs_ = 0;
};

}  // namespace frontend
